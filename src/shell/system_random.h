// The operating system's random source, one implementation per backend
// (getrandom on Linux, the system's generator on Windows).
#pragma once

#include <span>

namespace shell {

// Fills the bytes; false when the system cannot.
bool system_random(std::span<unsigned char> bytes);

} // namespace shell
