// The page bridge: the commands `info`, `install` and `launch`, and the
// windowed progress reporter that turns the install's reports into the
// events `progress` and `status`. JSON shapes only; the shell carries them.
#pragma once

#include "engine/progress.h"
#include "shell/shell.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace bridge {

// Sends one event (name, JSON payload) to the page; shell::emit in the program.
using Emit = std::function<void(std::string_view event, std::string json_payload)>;

// {"version": ..., "dir": ..., "installed": ...}, keys in that order.
std::string install_info_json(std::string_view version, std::string_view dir, bool installed);

// The `progress` payload: the percentage rounded half away from zero, as a
// floating-point number (42 gives 42.0); null when it is not finite.
std::string progress_json(double percent);

// The answers a worker command gives when its task ends without one.
std::string fallback_install_info();
inline constexpr std::string_view install_cut_short = "Something went wrong. Try again.";

// For each report: `progress` first, then `status` when the text is not empty.
class WindowedReporter final : public engine::ProgressReporter {
  public:
    explicit WindowedReporter(Emit emit) : emit_(std::move(emit)) {}
    void report(double percent, std::string_view stage) override;

  private:
    Emit emit_;
};

// The three commands: `info` and `install` on worker threads, `launch` on the
// window's thread.
std::vector<shell::Command> commands(Emit emit);

} // namespace bridge
