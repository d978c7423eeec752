// Renames a file of its own over another the moment that one is closed after
// writing, as another user sharing a temporary folder could:
//   rename_on_close WATCHED REPLACEMENT READY
// Creates READY once it watches WATCHED's folder; exit code 0 once it has
// renamed REPLACEMENT over WATCHED, 1 when that never happened within a
// minute or the rename failed.
#include <filesystem>
#include <fstream>
#include <poll.h>
#include <string>
#include <sys/inotify.h>
#include <unistd.h>

int main(int argc, char** argv) {
    if (argc != 4)
        return 2;
    const std::filesystem::path watched = argv[1];
    const int events = inotify_init1(IN_CLOEXEC);
    if (events < 0 || inotify_add_watch(events, watched.parent_path().c_str(), IN_CLOSE_WRITE) < 0)
        return 2;
    std::ofstream(argv[3]).put('\n');
    alignas(inotify_event) char buffer[4096];
    for (;;) {
        pollfd ready = {events, POLLIN, 0};
        if (poll(&ready, 1, 60000) <= 0)
            return 1;
        const ssize_t n = read(events, buffer, sizeof buffer);
        for (ssize_t at = 0; at < n;) {
            const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
            if (event->len > 0 && watched.filename() == event->name)
                return std::rename(argv[2], argv[1]) == 0 ? 0 : 1;
            at += ssize_t(sizeof(inotify_event) + event->len);
        }
    }
}
