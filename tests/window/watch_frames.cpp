// Watches for a top-level window of the given title to be mapped, and from
// that moment tells what each frame the X server holds for it shows: per box,
// how many pixels are of the page's gold (the logos' rings, the gold buttons,
// the picture's own button). Start it before the program: it prints
// "watching" once it listens, so no map can be missed.
//   watch_frames TITLE MILLISECONDS DIR BOX...     BOX = x,y,w,h
// Then prints one line per distinct frame: milliseconds since the map, then
// the count of each box. A frame whose pattern of boxes with and without gold
// differs from the one before is also written to DIR as frame-MS.ppm.
// Meant for a display without a window manager, where top-level windows are
// the root's own children.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <poll.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

struct Box {
    int x, y, w, h;
};

// A box counts as showing gold from this many pixels on.
constexpr int present_from = 12;

bool is_gold(unsigned long pixel) {
    const unsigned r = (pixel >> 16) & 0xff, g = (pixel >> 8) & 0xff, b = pixel & 0xff;
    return r >= 200 && g >= 130 && g <= 225 && b <= 140;
}

int gold_in(XImage* image, const Box& box) {
    int count = 0;
    for (int y = box.y; y < box.y + box.h && y < image->height; ++y)
        for (int x = box.x; x < box.x + box.w && x < image->width; ++x)
            count += is_gold(XGetPixel(image, x, y));
    return count;
}

void write_ppm(XImage* image, const std::string& file) {
    FILE* out = std::fopen(file.c_str(), "wb");
    if (!out)
        return;
    std::fprintf(out, "P6\n%d %d\n255\n", image->width, image->height);
    for (int y = 0; y < image->height; ++y)
        for (int x = 0; x < image->width; ++x) {
            const unsigned long p = XGetPixel(image, x, y);
            const unsigned char rgb[3] = {static_cast<unsigned char>(p >> 16),
                                          static_cast<unsigned char>(p >> 8),
                                          static_cast<unsigned char>(p)};
            std::fwrite(rgb, 1, 3, out);
        }
    std::fclose(out);
}

bool has_title(Display* display, Window window, const std::string& title) {
    char* name = nullptr;
    const bool same = XFetchName(display, window, &name) && name && title == name;
    if (name)
        XFree(name);
    return same;
}

// Waits, at most `limit`, for a child of the root with the title to be mapped.
Window wait_for_map(Display* display, const std::string& title, std::chrono::milliseconds limit) {
    const auto until = Clock::now() + limit;
    while (Clock::now() < until) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && has_title(display, event.xmap.window, title))
                return event.xmap.window;
        }
        pollfd fd = {ConnectionNumber(display), POLLIN, 0};
        poll(&fd, 1, 20);
    }
    return None;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 5) {
        std::fprintf(stderr, "usage: watch_frames TITLE MILLISECONDS DIR BOX...\n");
        return 1;
    }
    const std::string title = argv[1];
    const auto duration = std::chrono::milliseconds(std::atoi(argv[2]));
    const std::string dir = argv[3];
    std::vector<Box> boxes;
    for (int i = 4; i < argc; ++i) {
        Box b{};
        if (std::sscanf(argv[i], "%d,%d,%d,%d", &b.x, &b.y, &b.w, &b.h) != 4) {
            std::fprintf(stderr, "watch_frames: bad box %s\n", argv[i]);
            return 1;
        }
        boxes.push_back(b);
    }

    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "watch_frames: no display\n");
        return 1;
    }
    // A window that goes away mid-watch ends the watch instead of the process.
    XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);
    std::printf("watching\n");
    std::fflush(stdout);
    const Window window = wait_for_map(display, title, std::chrono::seconds(60));
    if (window == None) {
        std::fprintf(stderr, "watch_frames: no window \"%s\" was mapped\n", title.c_str());
        return 1;
    }
    XWindowAttributes attributes;

    const auto mapped = Clock::now();
    std::vector<char> last;
    std::string last_pattern;
    while (Clock::now() - mapped < duration) {
        XGetWindowAttributes(display, window, &attributes);
        XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height,
                                  AllPlanes, ZPixmap);
        if (!image)
            break;
        const size_t size = static_cast<size_t>(image->bytes_per_line) * image->height;
        if (last.size() != size || std::memcmp(last.data(), image->data, size) != 0) {
            last.assign(image->data, image->data + size);
            const long ms =
                std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - mapped)
                    .count();
            std::string pattern;
            std::printf("%ld", ms);
            for (const Box& box : boxes) {
                const int count = gold_in(image, box);
                std::printf(" %d", count);
                pattern += count >= present_from ? '1' : '0';
            }
            std::printf("\n");
            if (pattern != last_pattern) {
                write_ppm(image, dir + "/frame-" + std::to_string(ms) + ".ppm");
                last_pattern = pattern;
            }
        }
        XDestroyImage(image);
        std::this_thread::sleep_for(std::chrono::milliseconds(4));
    }
    XCloseDisplay(display);
    return 0;
}
