/*
 * Converts between UTF-8 and the system's wide strings, whose units are UTF-16 on Windows.
 */
#include "shell/webview2/parts.h"

#include "text/text.h"

namespace shell::webview2 {

std::wstring wide(std::string_view utf8) {
    const std::u16string units = text::utf8_to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(const wchar_t* utf16) {
    if (!utf16)
        return {};
    // The length comes from the terminating zero, so the input must have one.
    return text::utf16_to_utf8_lossy(reinterpret_cast<const char16_t*>(utf16));
}

} // namespace shell::webview2
