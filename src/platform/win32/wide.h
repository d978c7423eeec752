// UTF-8 text and the Win32 API's UTF-16 strings.
#pragma once

#include <string>
#include <string_view>

namespace platform::win32 {

std::wstring wide(std::string_view utf8);
std::string narrow(std::wstring_view utf16);

// True when every surrogate in the text is part of a pair.
bool is_valid_utf16(std::wstring_view utf16);

} // namespace platform::win32
