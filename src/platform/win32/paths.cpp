// Native paths (UTF-16 of any kind) as UTF-8 text and back. Narrow text
// never passes through the ANSI code page.
#include "platform/platform.h"

#include "platform/win32/wide.h"
#include "text/text.h"

namespace platform {

namespace win32 {

std::wstring wide(std::string_view utf8) {
    const std::u16string units = text::utf8_to_utf16(utf8);
    return std::wstring(units.begin(), units.end());
}

std::string narrow(std::wstring_view utf16) {
    return text::utf16_to_utf8_lossy(
        std::u16string_view(reinterpret_cast<const char16_t*>(utf16.data()), utf16.size()));
}

bool is_valid_utf16(std::wstring_view utf16) {
    for (std::size_t i = 0; i < utf16.size(); ++i) {
        const wchar_t unit = utf16[i];
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < utf16.size() && utf16[i + 1] >= 0xDC00 &&
            utf16[i + 1] <= 0xDFFF)
            ++i;
        else if (unit >= 0xD800 && unit <= 0xDFFF)
            return false;
    }
    return true;
}

} // namespace win32

std::string path_text(const Path& path) {
    return win32::narrow(path.native());
}

Path text_path(std::string_view utf8) {
    return Path(win32::wide(utf8));
}

} // namespace platform
