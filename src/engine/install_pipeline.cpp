#include "engine/install_pipeline.h"

#include "engine/install_folder.h"
#include "engine/last_install_folder.h"
#include "engine/names.h"
#include "engine/progress_estimate.h"
#include "engine/running_product.h"
#include "platform/platform.h"
#include "text/text.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <utility>

namespace engine {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

std::unexpected<std::string> fail(std::string_view sentence) {
    return std::unexpected(std::string(sentence));
}

// The sentence quotes only the version's first line: it is shown on one line
// and the result file promises exactly one.
std::string unfinished_sentence(std::string_view version) {
    version = version.substr(0, version.find_first_of("\r\n"));
    const std::string shown = text::trim_white_space(version);
    std::string sentence(names::install_unfinished);
    if (!shown.empty())
        sentence += std::string(names::you_still_have) + shown + ")";
    return sentence + std::string(names::close_and_retry);
}

} // namespace

bool is_carried_version(std::string_view version) {
    // "2.9.0.0" is the carried version with a build number; "2.9.05" is not.
    const std::size_t n = names::carried_version.size();
    return version == names::carried_version ||
           (version.size() > n + 1 && version.starts_with(names::carried_version) &&
            version[n] == '.');
}

PackageOutcome follow_package(const WaitForExit& wait_for_exit,
                              const std::function<double()>& estimate, ProgressReporter& reporter) {
    double shown = 0;
    std::optional<int> exit_code = wait_for_exit(0ms);
    while (!exit_code) {
        shown = std::max(shown, std::min(estimate(), progress_cap));
        reporter.report(shown * 100, {});
        // Waiting on the process rather than sleeping notices its exit at
        // once; a question that fails early still waits out the interval.
        const auto asked = Clock::now();
        exit_code = wait_for_exit(package_poll_interval);
        if (!exit_code)
            std::this_thread::sleep_until(asked + package_poll_interval);
    }
    return {*exit_code, shown};
}

bool is_or_lies_within(const platform::Path& installed, const platform::FileIdentity& legacy_id) {
    // By identity, not by spelling: letter case, "..", short names, links
    // and junctions can all name the legacy folder. Where the install folder
    // cannot be opened the answer is yes, so nothing is deleted on a doubt.
    const auto real = platform::final_path(installed);
    if (!real)
        return true;
    platform::Path folder = *real;
    for (;;) {
        if (platform::file_identity(folder) == legacy_id)
            return true;
        platform::Path parent = folder.parent();
        if (parent.empty() || parent == folder)
            return false;
        folder = std::move(parent);
    }
}

void remove_legacy_copy(const platform::Path& installed) {
    const platform::Path legacy = legacy_install_folder();
    // Relative (LOCALAPPDATA unset), it would name a folder under wherever
    // the program was started from.
    if (!legacy.is_absolute() || same_path(legacy, installed))
        return;
    // Held from the check to the delete: what is deleted is the folder that
    // was checked, never what a rename puts at its name in between.
    auto held = platform::hold_folder(legacy, true);
    if (!held || !held->has(platform::text_path(names::product_executable)) ||
        !held->has(platform::text_path(names::uninstaller)))
        return;
    const auto identity = held->identity();
    if (identity && !is_or_lies_within(installed, *identity))
        held->delete_all();
}

InstallResult run_install(ProgressReporter& reporter, const Package& package,
                          std::chrono::milliseconds close_limit) {
    if (is_product_running()) {
        reporter.report(0, names::stage_closing);
        if (auto closed = close_running_product(close_limit); !closed)
            return fail(closed.error());
    }

    const platform::Path folder = find_install_folder();
    record_install_location(folder);
    reporter.report(0, names::stage_installing);

    // Without a temporary folder there is nowhere to put the package: the
    // current folder is never used in its place. The package goes into a
    // folder made for this run, which nobody else can write to: whatever
    // else lies in the temporary folder (a DLL named like one the package
    // loads) never lies beside it. Earlier runs' folders go first, once
    // their process has ended.
    const auto temp = platform::temp_folder();
    if (!temp)
        return fail(names::package_not_written);
    const std::string prefix(names::package_folder_prefix);
    const platform::ProcessFolderName shape{prefix, 16};
    platform::remove_folders_of_ended_processes(*temp, shape);
    const auto package_folder = platform::create_process_folder(*temp, shape);
    if (!package_folder)
        return fail(names::package_not_written);
    const platform::Path package_file =
        *package_folder / platform::text_path(names::temporary_package_file);
    // Held from its writing until it has started, so that what runs is what
    // was written; a file that could not be finished is gone again, since it
    // would take the very space the sentence asks for.
    auto written = platform::write_held(package_file, package.bytes);
    if (!written) {
        platform::delete_tree(*package_folder);
        return fail(names::package_not_written);
    }

    const platform::Path executable = product_executable_in(folder);
    const bool update = holds_product(folder);
    const double expected_size = expected_installed_size(package.expected_installed_size);

    // Held while it runs, too: the package reads what it carries from its
    // own file, and a reader that shares nothing must not lock it out.
    auto child = platform::start_hidden(*written, {"/S", "/currentuser"});
    if (!child)
        return fail(names::package_not_started);
    const auto start = Clock::now();
    const auto estimate = [&] {
        if (update)
            return update_fraction(std::chrono::duration<double>(Clock::now() - start).count());
        return fresh_install_fraction(platform::folder_size(folder), expected_size);
    };
    const auto wait = [&](std::chrono::milliseconds timeout) {
        return child->wait_for_exit(timeout);
    };
    const PackageOutcome finished = follow_package(wait, estimate, reporter);
    written.reset();
    platform::delete_tree(*package_folder);
    reporter.report(finished.shown * 100, names::stage_checking);

    const std::string version =
        platform::exists(executable) ? read_product_version(executable) : std::string();
    if (finished.exit_code != 0 || !is_carried_version(version))
        return fail(unfinished_sentence(version));

    remove_legacy_copy(folder);
    store_last_install_folder(folder);
    reporter.report(100, names::stage_done);
    return folder;
}

} // namespace engine
