#include "engine/progress_estimate.h"

#include "text/text.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <string>

namespace engine {

double expected_installed_size(std::string_view text) {
    constexpr double fallback = 500'000'000.0;
    const std::string trimmed = text::trim_white_space(text);
    // Plain decimal notation only: strtod alone would also take hexadecimal,
    // a leading '+', "inf" and "nan". (strtod rather than from_chars, whose
    // own parser would add about 33 KB to the Windows program.)
    if (trimmed.empty() || trimmed.find_first_not_of("0123456789.eE+-") != std::string::npos ||
        trimmed.front() == '+')
        return fallback;
    errno = 0;
    char* stop = nullptr;
    const double value = std::strtod(trimmed.c_str(), &stop);
    // The whole text must be a finite number; a size of zero or less would
    // make every percentage meaningless.
    if (stop != trimmed.c_str() + trimmed.size() || errno == ERANGE || !std::isfinite(value) ||
        value <= 0)
        return fallback;
    return value;
}

double fresh_install_fraction(std::uint64_t folder_bytes, double expected_size) {
    return static_cast<double>(folder_bytes) / expected_size;
}

double update_fraction(double seconds_since_start) {
    constexpr double time_constant = 9.0;
    return 1.0 - std::exp(-seconds_since_start / time_constant);
}

} // namespace engine
