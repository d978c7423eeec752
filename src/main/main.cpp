// The program's entry: the relaunch check, then the mode choice. The
// operating system's own entry point (main or wmain, under main/posix and
// main/win32) only hands its arguments over.
#include "engine/names.h"
#include "main/modes.h"
#include "main/relaunch.h"

#include <cstdio>

namespace entry {

int program_main(int argc, platform::NativeChar** argv) {
    platform::prepare_process();
    const auto args = platform::command_line(argc, argv);
    const bool unattended = wants_unattended(args);
    // Before the relaunch hands over and this process exits: a caller that
    // waits for that exit must never read an earlier run's line as this one's.
    // Where that line cannot go, this process runs in place, so that its
    // exit code reports.
    const bool no_earlier_result = !unattended || remove_earlier_result();
    remove_ended_relaunch_folders();
    if (no_earlier_result && relaunch_if_named_like_product(args))
        return 0;
    if (unattended)
        return run_unattended();
    if (auto windowed = run_windowed(); !windowed) {
        // A GUI program's standard error usually goes nowhere; it is the one
        // place this is said, and no dialog of ours is shown.
        const std::string message =
            std::string(names::could_not_start) + ": " + windowed.error() + "\n";
        std::fputs(message.c_str(), stderr);
        // As a closed window ends: a web view that died after the show may
        // leave an install's worker running.
        end_at_once(2);
    }
    return 0;
}

} // namespace entry
