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

// The answer `info` gives when its task ends without one (`install` gives
// names::install_cut_short).
std::string fallback_install_info();

// Shows an install on the window's taskbar button; shell::show_taskbar_progress
// in the program.
using Taskbar = std::function<void(shell::TaskbarProgress state, int percent)>;

// The percentage as the page shows it: rounded like the `progress` payload,
// held to 0..100, and 0 when it is not a number.
int shown_percent(double percent);

// For each report: `progress` first, then `status` when the text is not empty.
// The taskbar button follows the same reports: cleared when an install begins,
// normal with the shown percentage from the first report on, then error when
// the install fails or cleared when it succeeds.
class WindowedReporter final : public engine::ProgressReporter {
  public:
    explicit WindowedReporter(Emit emit, Taskbar taskbar = {})
        : emit_(std::move(emit)), taskbar_(std::move(taskbar)) {}
    void begin();
    void report(double percent, std::string_view stage) override;
    void end(bool succeeded);

  private:
    void show(shell::TaskbarProgress state);
    Emit emit_;
    Taskbar taskbar_;
    int shown_ = 0;
};

// The three commands: `info` and `install` on worker threads, `launch` on the
// window's thread.
std::vector<shell::Command> commands(Emit emit, Taskbar taskbar = {});

} // namespace bridge
