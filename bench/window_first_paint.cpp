// window_first_paint -- COMMAND [ARGS...]
//
// Starts the command and watches the X display ($DISPLAY) until the setup
// page's gold appears anywhere on screen (its button, or the picture's), then
// prints the milliseconds from just before the start and ends the command's
// process group. The same measure for the program (whose window is shown only
// once the page has drawn) and for a browser showing the page from files.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <sys/wait.h>
#include <unistd.h>

namespace {

bool gold_on_screen(Display* display, Window root, int width, int height) {
    XImage* image = XGetImage(display, root, 0, 0, width, height, AllPlanes, ZPixmap);
    if (!image)
        return false;
    int found = 0;
    for (int y = 0; y < height && found < 40; y += 2)
        for (int x = 0; x < width && found < 40; x += 2) {
            const unsigned long p = XGetPixel(image, x, y);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (std::abs(r - 248) < 20 && std::abs(g - 187) < 25 && std::abs(b - 51) < 30)
                ++found;
        }
    XDestroyImage(image);
    return found >= 40;
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 3 || std::string_view(argv[1]) != "--") {
        std::fprintf(stderr, "usage: window_first_paint -- COMMAND [ARGS...]\n");
        return 2;
    }
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "window_first_paint: no display\n");
        return 2;
    }
    const Window root = DefaultRootWindow(display);
    const int width = DisplayWidth(display, DefaultScreen(display));
    const int height = DisplayHeight(display, DefaultScreen(display));
    if (gold_on_screen(display, root, width, height)) {
        std::fprintf(stderr, "window_first_paint: the screen already shows gold\n");
        return 2;
    }

    const auto start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(child, child);
    int status = 0;
    bool seen = false;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60)) {
        if (gold_on_screen(display, root, width, height)) {
            seen = true;
            break;
        }
        if (waitpid(child, &status, WNOHANG) == child)
            break;
        usleep(2000);
    }
    const auto elapsed =
        std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start);
    kill(-child, SIGTERM);
    waitpid(child, &status, 0);
    if (!seen) {
        std::fprintf(stderr, "window_first_paint: the page never showed\n");
        return 1;
    }
    std::printf("%.0f\n", elapsed.count());
    return 0;
}
