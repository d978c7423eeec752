// The POSIX demo product, built as "Fendrake Tweaks.exe". It carries its
// product version in its bytes (a marker and a fixed field, which the
// stand-in package patches and the stand-in PowerShell reads) and runs until
// "quit-for-update" appears in its data folder, $APPDATA/Fendrake Tweaks. As
// the Windows demo product does, it consumes that file as it goes, and
// deletes one left from before its start (the setup leaves it after a close
// that succeeded), so that its next start is not cut short by it.
//
// Knobs:
//   FENDRAKE_DEMO_NEVER_QUIT=1      ignore the quit signal
//   FENDRAKE_DEMO_QUIT_DELAY_MS     linger this long after seeing the signal
//   FENDRAKE_DEMO_LEAVE_SIGNAL=1    quit on the signal but leave it in place
//   FENDRAKE_DEMO_EXIT_AFTER_MS     exit 0 by itself after this long
//   FENDRAKE_DEMO_LOG               file to which "started <pid>" and
//                                   "quit <pid>" are appended
#include "standin_common.h"
#include "standin_names.h"

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <unistd.h>

#ifndef FENDRAKE_DEMO_VERSION
#error "FENDRAKE_DEMO_VERSION is set by the build"
#endif

namespace {

namespace fs = std::filesystem;

constexpr std::string_view carried_version = FENDRAKE_DEMO_VERSION;
static_assert(carried_version.size() <= standin::version_field_size);

constexpr std::size_t mark_size = standin::version_marker.size() + standin::version_field_size;

// The marker and the field, built at compile time so that the marker's text
// occurs in this program's bytes exactly once.
constexpr std::array<char, mark_size> make_mark() {
    std::array<char, mark_size> mark{};
    std::size_t i = 0;
    for (const char c : standin::version_marker)
        mark[i++] = c;
    for (const char c : carried_version)
        mark[i++] = c;
    return mark;
}

[[gnu::used]] const std::array<char, mark_size> version_mark = make_mark();

// Read through a volatile pointer: the field is patched after linking.
std::string own_version() {
    const volatile char* field = version_mark.data() + standin::version_marker.size();
    std::string version;
    for (std::size_t i = 0; i < standin::version_field_size && field[i] != '\0'; ++i)
        version += field[i];
    return version;
}

fs::path quit_signal() {
    const auto appdata = standin::knob("APPDATA");
    const fs::path data_folder =
        appdata ? fs::path(*appdata) / "Fendrake Tweaks" : "Fendrake Tweaks";
    return data_folder / "quit-for-update";
}

} // namespace

int main() {
    const fs::path signal = quit_signal();
    const std::string pid = std::to_string(::getpid());
    std::error_code ignored;
    fs::remove(signal, ignored); // not meant for this run
    std::fprintf(stderr,
                 "Fendrake Tweaks %s (POSIX demo product) is running as process %s; it quits when "
                 "%s appears.\n",
                 own_version().c_str(), pid.c_str(), signal.c_str());
    standin::append_to_log("FENDRAKE_DEMO_LOG", "started " + pid);

    const bool never_quit = standin::flag_knob("FENDRAKE_DEMO_NEVER_QUIT");
    const auto exit_after = standin::number_knob("FENDRAKE_DEMO_EXIT_AFTER_MS");
    const auto started = std::chrono::steady_clock::now();
    for (;;) {
        std::error_code ec;
        if (!never_quit && fs::exists(signal, ec)) {
            standin::sleep_ms(standin::number_knob("FENDRAKE_DEMO_QUIT_DELAY_MS").value_or(0));
            if (!standin::flag_knob("FENDRAKE_DEMO_LEAVE_SIGNAL"))
                fs::remove(signal, ec);
            break;
        }
        if (exit_after &&
            std::chrono::steady_clock::now() - started >= std::chrono::milliseconds(*exit_after))
            break;
        standin::sleep_ms(100);
    }
    standin::append_to_log("FENDRAKE_DEMO_LOG", "quit " + pid);
    return 0;
}
