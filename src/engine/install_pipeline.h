// The install pipeline: closes a running product, installs or updates it
// through the silent package, checks the result and remembers the folder.
#pragma once

#include "engine/progress.h"
#include "engine/running_product.h"

#include "platform/platform.h"

#include <chrono>
#include <cstddef>
#include <expected>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// The installer package as the build carries it.
struct Package {
    std::span<const std::byte> bytes;
    // Bytes the package unpacks, as text; drives fresh-install progress.
    std::string_view expected_installed_size;
};

// The package built into this program.
Package embedded_package();

using InstallResult = std::expected<platform::Path, std::string>;

// Installs the given package; blocks for the whole install. Returns the
// install folder, or the one sentence that tells the user what went wrong.
// A running product is given `close_limit` to quit (shorter only in tests).
InstallResult run_install(ProgressReporter& reporter, const Package& package,
                          std::chrono::milliseconds close_limit = product_close_limit);

// Installs the package built into this program.
InstallResult run_install(ProgressReporter& reporter);

// --- Steps of the pipeline, exposed for their tests ----------------------

// True when an installed product version is the carried one, exactly or
// followed by "." and more.
bool is_carried_version(std::string_view version);

inline constexpr std::chrono::milliseconds package_poll_interval{250};

// Waits up to a time-out for the package; its exit code once it has exited.
using WaitForExit = std::function<std::optional<int>(std::chrono::milliseconds)>;

struct PackageOutcome {
    int exit_code;
    double shown; // the last fraction reported, 0 when none was
};

// Follows the running package until it exits: asks at once, then reports
// the estimate (capped, never decreasing) every poll interval.
PackageOutcome follow_package(const WaitForExit& wait_for_exit,
                              const std::function<double()>& estimate, ProgressReporter& reporter);

// True when the install folder is the legacy folder (given by its identity),
// or lies inside it; also when the install folder cannot be opened.
bool is_or_lies_within(const platform::Path& installed, const platform::FileIdentity& legacy);

// Deletes the legacy folder when it holds a complete older copy and deleting
// it cannot touch the folder just installed to. Links inside it are removed,
// not followed.
void remove_legacy_copy(const platform::Path& installed);

} // namespace engine
