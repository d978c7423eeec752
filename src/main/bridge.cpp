#include "main/bridge.h"

#include "engine/install_folder.h"
#include "engine/install_pipeline.h"
#include "engine/launch.h"
#include "engine/names.h"
#include "platform/platform.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>

namespace bridge {
namespace {

using nlohmann::json;

std::string dump(const nlohmann::ordered_json& value) {
    // Compact output on one line. With the replace handler, invalid UTF-8 in a path or message
    // becomes U+FFFD instead of making dump throw.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

shell::Answer info() {
    const auto folder = engine::find_install_folder();
    return install_info_json(names::carried_version, platform::path_text(folder),
                             engine::holds_product(folder));
}

shell::Answer install(const Emit& emit, const Taskbar& taskbar) {
    WindowedReporter reporter(emit, taskbar);
    reporter.begin();
    const auto outcome = engine::run_install(reporter);
    // The taskbar gets its final state before the answer is returned, on both success and failure.
    reporter.end(outcome.has_value());
    if (!outcome)
        return std::unexpected(outcome.error());
    return "null";
}

shell::Answer launch() {
    const auto outcome = engine::launch_product();
    if (!outcome)
        return std::unexpected(outcome.error());
    return "null";
}

} // namespace

std::string install_info_json(std::string_view version, std::string_view dir, bool installed) {
    nlohmann::ordered_json info;
    info["version"] = std::string(version);
    info["dir"] = std::string(dir);
    info["installed"] = installed;
    return dump(info);
}

std::string progress_json(double percent) {
    if (!std::isfinite(percent))
        return "null";
    // The rounded value stays a double, which is why 41.5 is written as 42.0 and not 42.
    return dump(std::round(percent));
}

std::string fallback_install_info() {
    return install_info_json(names::carried_version, "", false);
}

int shown_percent(double percent) {
    // NaN passes through std::clamp unchanged, and converting it to int is undefined, so it is
    // caught first. Infinity needs no such check: it clamps to 100.
    if (std::isnan(percent))
        return 0;
    return static_cast<int>(std::round(std::clamp(percent, 0.0, 100.0)));
}

void WindowedReporter::begin() {
    shown_ = 0;
    show(shell::TaskbarProgress::none);
}

void WindowedReporter::report(double percent, std::string_view stage) {
    emit_("progress", progress_json(percent));
    if (!stage.empty())
        emit_("status", dump(std::string(stage)));
    shown_ = shown_percent(percent);
    show(shell::TaskbarProgress::normal);
}

void WindowedReporter::end(bool succeeded) {
    // The last reported percentage is kept, so a failure after 60 percent shows the error state at
    // 60.
    show(succeeded ? shell::TaskbarProgress::none : shell::TaskbarProgress::error);
}

void WindowedReporter::show(shell::TaskbarProgress state) {
    if (taskbar_)
        taskbar_(state, shown_);
}

std::vector<shell::Command> commands(Emit emit, Taskbar taskbar) {
    return {
        {"info", shell::Runs::worker, info, fallback_install_info()},
        {"install", shell::Runs::worker, [emit, taskbar] { return install(emit, taskbar); },
         std::unexpected(std::string(names::install_cut_short))},
        {"launch", shell::Runs::window_thread, launch, {}},
    };
}

} // namespace bridge
