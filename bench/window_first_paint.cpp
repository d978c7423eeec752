// window_first_paint -- COMMAND [ARGS...]
//
// Starts the command and watches the X display ($DISPLAY) until the setup
// page's gold appears anywhere on screen (its button, or the picture's), then
// prints the milliseconds from just before the start and ends the command's
// process group. The same measure for the program (whose window is shown only
// once the page has drawn) and for a browser showing the page from files.
//
// It costs the programs it measures next to nothing: it reads no screen until
// the X server reports that something was drawn (the DAMAGE extension, on the
// root window, so every window's drawing counts), and then only the rectangle
// drawn. A frame's time is the server's own time of its damage, against the
// server's time just before the start, so a late look does not make a frame
// late. On standard error it says how much CPU time it used itself.
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

struct Watched { // the screen, read for gold
    Display* display;
    Window root;
    int width, height;
};

// Whether the rectangle shows at least 40 pixels of the page's gold (every
// other pixel of every other row looked at).
bool gold_in(const Watched& screen, int x, int y, int w, int h) {
    x = std::max(x, 0), y = std::max(y, 0);
    w = std::min(w, screen.width - x), h = std::min(h, screen.height - y);
    if (w <= 0 || h <= 0)
        return false;
    XImage* image = XGetImage(screen.display, screen.root, x, y, static_cast<unsigned>(w),
                              static_cast<unsigned>(h), AllPlanes, ZPixmap);
    if (!image)
        return false;
    int found = 0;
    for (int row = 0; row < h && found < 40; row += 2)
        for (int column = 0; column < w && found < 40; column += 2) {
            const unsigned long p = XGetPixel(image, column, row);
            const int r = (p >> 16) & 0xff, g = (p >> 8) & 0xff, b = p & 0xff;
            if (std::abs(r - 248) < 20 && std::abs(g - 187) < 25 && std::abs(b - 51) < 30)
                ++found;
        }
    XDestroyImage(image);
    return found >= 40;
}

// The X server's time now, in its milliseconds: the time of a property change
// on a window of our own.
Time server_time(Display* display, Window window) {
    const Atom atom = XInternAtom(display, "FENDRAKE_BENCH_TIME", False);
    XChangeProperty(display, window, atom, XA_STRING, 8, PropModeReplace, nullptr, 0);
    XEvent event;
    XWindowEvent(display, window, PropertyChangeMask, &event);
    return event.xproperty.time;
}

double own_cpu_ms() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
           (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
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
    int damage_event = 0, damage_error = 0;
    if (!XDamageQueryExtension(display, &damage_event, &damage_error)) {
        std::fprintf(stderr, "window_first_paint: the display has no DAMAGE extension\n");
        return 2;
    }
    const Watched screen{display, DefaultRootWindow(display),
                         DisplayWidth(display, DefaultScreen(display)),
                         DisplayHeight(display, DefaultScreen(display))};
    if (gold_in(screen, 0, 0, screen.width, screen.height)) {
        std::fprintf(stderr, "window_first_paint: the screen already shows gold\n");
        return 2;
    }
    const Window clock_window = XCreateSimpleWindow(display, screen.root, 0, 0, 1, 1, 0, 0, 0);
    XSelectInput(display, clock_window, PropertyChangeMask);
    XDamageCreate(display, screen.root, XDamageReportRawRectangles);
    XSync(display, False);

    const Time started = server_time(display, clock_window);
    const auto wall_start = std::chrono::steady_clock::now();
    const pid_t child = fork();
    if (child == 0) {
        setpgid(0, 0);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    setpgid(child, child);
    int status = 0;
    long elapsed = -1;
    bool ended = false;
    while (elapsed < 0 && !ended &&
           std::chrono::steady_clock::now() - wall_start < std::chrono::seconds(60)) {
        pollfd connection{ConnectionNumber(display), POLLIN, 0};
        if (!XPending(display))
            poll(&connection, 1, 100); // a damage, or a look at whether the command ended
        while (elapsed < 0 && XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type != damage_event + XDamageNotify)
                continue;
            const auto& damage = reinterpret_cast<const XDamageNotifyEvent&>(event);
            if (gold_in(screen, damage.area.x, damage.area.y, damage.area.width,
                        damage.area.height))
                elapsed = static_cast<long>(damage.timestamp - started);
        }
        if (waitpid(child, &status, WNOHANG) == child)
            ended = true;
    }
    kill(-child, SIGTERM); // the command and its helpers
    if (!ended)
        waitpid(child, &status, 0);
    std::fprintf(stderr, "window_first_paint: %.0f ms of CPU time in the watcher\n", own_cpu_ms());
    if (elapsed < 0) {
        std::fprintf(stderr, "window_first_paint: the page never showed\n");
        return 1;
    }
    std::printf("%ld\n", elapsed);
    return 0;
}
