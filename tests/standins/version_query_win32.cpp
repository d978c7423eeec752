// The product-version string of a file's version resource, looked up the way
// the system's file-version reader does: the first translation the resource
// lists, then the usual English ones.
#include "version_query.h"

#include "win32_text.h"

#include <windows.h>

#include <cwchar>
#include <vector>

namespace version_query {
namespace {

std::optional<std::wstring> string_value(const std::vector<BYTE>& block, DWORD language_codepage) {
    wchar_t query[64];
    // The upper half is the language, the lower the code page: 0x040904B0 asks for
    // "\StringFileInfo\040904b0\ProductVersion".
    std::swprintf(query, ARRAYSIZE(query), L"\\StringFileInfo\\%04x%04x\\ProductVersion",
                  unsigned(language_codepage >> 16), unsigned(language_codepage & 0xFFFF));
    void* value = nullptr;
    UINT length = 0;
    if (!VerQueryValueW(block.data(), query, &value, &length) || value == nullptr)
        return std::nullopt;
    const auto* text = static_cast<const wchar_t*>(value);
    // Stops at the first NUL but never reads beyond length. The text is copied because value
    // points into block.
    return std::wstring(text, wcsnlen(text, length));
}

} // namespace

std::optional<std::string> product_version(const std::string& path) {
    const std::wstring file = win32_text::widen(path);
    const DWORD attributes = GetFileAttributesW(file.c_str());
    // This check comes first because only a missing file may give nothing; each later failure
    // gives the empty text.
    if (attributes == INVALID_FILE_ATTRIBUTES)
        return std::nullopt;
    if (attributes & FILE_ATTRIBUTE_DIRECTORY)
        return std::string();
    DWORD ignored = 0;
    const DWORD size = GetFileVersionInfoSizeW(file.c_str(), &ignored);
    if (size == 0)
        return std::string();
    std::vector<BYTE> block(size);
    if (!GetFileVersionInfoW(file.c_str(), 0, size, block.data()))
        return std::string();

    std::vector<DWORD> candidates;
    void* translations = nullptr;
    UINT length = 0;
    // Here length counts bytes, and one language and code page pair takes 4; further pairs are not
    // used.
    if (VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", &translations, &length) &&
        length >= 4) {
        const auto* pair = static_cast<const WORD*>(translations);
        // The language word comes first in the resource, so the halves are joined by hand: 0x0409
        // and 0x04B0 make 0x040904B0.
        candidates.push_back(DWORD(pair[0]) << 16 | pair[1]);
    }
    // The file's own translation stays in front and wins; if it is also one of these, it is merely
    // tried twice.
    candidates.insert(candidates.end(), {0x040904B0, 0x040904E4, 0x04090000});
    for (const DWORD candidate : candidates)
        if (const auto text = string_value(block, candidate))
            return win32_text::narrow(*text);
    return std::string();
}

} // namespace version_query
