// UTF-8 and UTF-16 for the stand-ins' Win32 halves.
#pragma once

#include <string>
#include <string_view>

namespace win32_text {

// An unpaired surrogate becomes U+FFFD.
std::string narrow(std::wstring_view text);
// Invalid bytes become U+FFFD.
std::wstring widen(std::string_view text);

} // namespace win32_text
