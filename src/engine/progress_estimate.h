// The two progress estimates used while the package runs.
#pragma once

#include <cstdint>
#include <string_view>

namespace engine {

// Progress never shows more than this before the package has exited: the
// estimates below are raw, and following the package (follow_package) holds
// them to it.
inline constexpr double progress_cap = 0.97;

// The build-time expected installed size, trimmed and read as a number;
// 500,000,000 when it cannot be read.
double expected_installed_size(std::string_view text);

// A fresh install: the bytes placed in the install folder over the size the
// package unpacks.
double fresh_install_fraction(std::uint64_t folder_bytes, double expected_size);

// An update, whose folder is full from the start: 1 - e^(-t/9 s).
double update_fraction(double seconds_since_start);

} // namespace engine
