// Fixed names and user-facing texts. Every product file and folder name is
// derived here, at compile time as in names/product_names.h, from the names
// there and the carried version, so that a new product or package version
// changes one place.
#pragma once

#include "names/product_names.h"

#include <string_view>

#ifndef FENDRAKE_CARRIED_VERSION
#error "FENDRAKE_CARRIED_VERSION is set by the build"
#endif

namespace names {

inline constexpr std::string_view carried_version = FENDRAKE_CARRIED_VERSION;

namespace detail {
inline constexpr std::string_view exe = ".exe";
inline constexpr std::string_view uninstall = "Uninstall ";
inline constexpr std::string_view setup_run = "-Setup-run-";
inline constexpr std::string_view setup_dash = "-Setup-";
inline constexpr std::string_view setup_package = "-Setup-package-";
inline constexpr std::string_view setup_result = "-setup-result.txt";
} // namespace detail

// "Fendrake Tweaks.exe"
inline constexpr std::string_view product_executable =
    detail::Joined<display_name, detail::exe>::value;
// "Uninstall Fendrake Tweaks.exe"
inline constexpr std::string_view uninstaller =
    detail::Joined<detail::uninstall, display_name, detail::exe>::value;
// "Fendrake", in the programs folder
inline constexpr std::string_view legacy_folder_name = short_name;
// "Fendrake Setup.exe", the relaunched copy
inline constexpr std::string_view setup_executable = detail::Joined<setup_name, detail::exe>::value;
// "Fendrake-Setup-run-", then the relaunching process's id
inline constexpr std::string_view relaunch_folder_prefix =
    detail::Joined<short_name, detail::setup_run>::value;
// "Fendrake-Setup-package-", then the process id, "-" and 16 random hex
// digits: the folder each run writes the package into
inline constexpr std::string_view package_folder_prefix =
    detail::Joined<short_name, detail::setup_package>::value;
// "Fendrake-Setup-2.9.0.exe", in the run's package folder
inline constexpr std::string_view temporary_package_file =
    detail::Joined<short_name, detail::setup_dash, carried_version, detail::exe>::value;
// "fendrake-setup-result.txt", in the temporary folder
inline constexpr std::string_view result_file =
    detail::Joined<detail::Lowered<short_name>::value, detail::setup_result>::value;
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
