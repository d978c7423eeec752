#include "engine/progress_estimate.h"

#include "text/text.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace engine {

double expected_installed_size(std::string_view text) {
    const std::string trimmed = text::trim_white_space(text);
    double value = 0;
    const char* end = trimmed.data() + trimmed.size();
    const auto [stop, error] = std::from_chars(trimmed.data(), end, value);
    // The whole text must be a finite number; a size of zero or less would
    // make every percentage meaningless.
    if (trimmed.empty() || error != std::errc() || stop != end || !std::isfinite(value) ||
        value <= 0)
        return 500'000'000.0;
    return value;
}

double fresh_install_fraction(std::uint64_t folder_bytes, double expected_size) {
    return std::min(static_cast<double>(folder_bytes) / expected_size, progress_cap);
}

double update_fraction(double seconds_since_start) {
    constexpr double time_constant = 9.0;
    return std::min(1.0 - std::exp(-seconds_since_start / time_constant), progress_cap);
}

} // namespace engine
