// The two ways the program runs once the relaunch check has passed.
#pragma once

#include "platform/platform.h"

#include <expected>
#include <string>
#include <vector>

namespace entry {

// The whole program behind the operating system's entry point; returns the
// process's exit code.
int program_main(int argc, platform::NativeChar** argv);

// True when any argument, the program name included, is exactly "--auto".
bool wants_unattended(const std::vector<platform::NativeString>& args);

// Deletes the result file of an earlier unattended run, if there is one, or
// empties it where it cannot go. False when an earlier line is still there.
bool remove_earlier_result();

// Installs without any window and leaves the one-line result file. Returns
// the process's exit code: 0 after a success whose line was written, 1
// otherwise.
int run_unattended();

// The text of the result file for an install's outcome.
std::string result_line(const std::expected<platform::Path, std::string>& outcome);

// Opens the setup window and runs its event loop until it closes; an error
// when the application cannot be started.
std::expected<void, std::string> run_windowed();

// Ends a windowed run's process at once with `code`, its output flushed: an
// install may still be running on a worker thread (its package, a separate
// process, runs on by itself), and the static destructors of a normal return
// would pull away what that thread uses.
[[noreturn]] void end_at_once(int code);

} // namespace entry
