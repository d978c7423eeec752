// Fixed names and user-facing texts. Every product file and folder name is
// derived here from the names in names/product_names.h and the carried
// version, so that a new product or package version changes one place.
#pragma once

#include "names/product_names.h"

#include <string>
#include <string_view>

#ifndef FENDRAKE_CARRIED_VERSION
#error "FENDRAKE_CARRIED_VERSION is set by the build"
#endif

namespace names {

inline constexpr std::string_view carried_version = FENDRAKE_CARRIED_VERSION;

inline std::string product_executable() {
    return std::string(display_name) + ".exe";
}
inline std::string uninstaller() {
    return "Uninstall " + std::string(display_name) + ".exe";
}
inline std::string legacy_folder_name() {
    return std::string(short_name);
}
inline std::string setup_executable() {
    return std::string(setup_name) + ".exe";
}
inline std::string relaunch_folder_prefix() {
    return std::string(short_name) + "-Setup-run-";
}
// The folder each run writes the package into: this prefix, the process id,
// "-" and 16 random hex digits.
inline std::string package_folder_prefix() {
    return std::string(short_name) + "-Setup-package-";
}
inline std::string temporary_package_file() {
    return std::string(short_name) + "-Setup-" + std::string(carried_version) + ".exe";
}
inline std::string result_file() {
    return "fendrake-setup-result.txt";
}
inline constexpr std::string_view quit_signal_file = "quit-for-update";

inline constexpr std::string_view auto_switch = "--auto";

// Stage texts reported by the install pipeline.
inline constexpr std::string_view stage_closing = "Closing Fendrake\u2026";
inline constexpr std::string_view stage_installing = "Installing\u2026";
inline constexpr std::string_view stage_checking = "Checking\u2026";
inline constexpr std::string_view stage_done = "Done";

// The fixed sentences a failed operation ends with.
inline constexpr std::string_view product_still_open =
    "Fendrake is open. Right-click its icon by the clock (it may be under the ^ arrow), press "
    "Quit, then press Try again.";
inline constexpr std::string_view package_not_written =
    "Couldn\u2019t get the installer ready. Check there\u2019s free space on your C: drive.";
inline constexpr std::string_view package_not_started =
    "The installer couldn\u2019t start. Try again.";
inline constexpr std::string_view install_unfinished = "Fendrake didn\u2019t finish installing";
inline constexpr std::string_view you_still_have = " (you still have ";
inline constexpr std::string_view close_and_retry =
    ". Close Fendrake if it\u2019s open, then try again.";
inline constexpr std::string_view launch_failed =
    "Couldn\u2019t open Fendrake. Open it from the Start menu.";
inline constexpr std::string_view could_not_start = "Fendrake Setup couldn\u2019t start";
// What the page is told when an install's task ends without an answer.
inline constexpr std::string_view install_cut_short = "Something went wrong. Try again.";

} // namespace names
