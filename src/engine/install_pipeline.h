// The install pipeline: closes a running product, installs or updates it
// through the silent package, checks the result and remembers the folder.
#pragma once

#include "engine/progress.h"

#include <cstddef>
#include <expected>
#include <filesystem>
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

using InstallResult = std::expected<std::filesystem::path, std::string>;

// Installs the given package; blocks for the whole install. Returns the
// install folder, or the one sentence that tells the user what went wrong.
InstallResult run_install(ProgressReporter& reporter, const Package& package);

// Installs the package built into this program.
InstallResult run_install(ProgressReporter& reporter);

} // namespace engine
