// The real registry (Wine's, under the tests), current user only.
#include "registry.h"

#include "win32_text.h"

#include <windows.h>

#include <memory>

namespace registry {
namespace {

// unique_ptr does not run its deleter on a null pointer, so an empty Key closes nothing.
struct KeyCloser {
    void operator()(HKEY key) const { RegCloseKey(key); }
};
using Key = std::unique_ptr<std::remove_pointer_t<HKEY>, KeyCloser>;

// "HKCU/Software/X" as the subkey path "Software\X" of HKEY_CURRENT_USER;
// nothing for another hive.
std::optional<std::wstring> subkey_path(std::string_view key) {
    std::wstring path = win32_text::widen(key);
    for (wchar_t& c : path)
        if (c == L'/')
            c = L'\\';
    // With no separator end is npos, and substr(0, npos) takes the whole text as the hive.
    const std::size_t end = path.find(L'\\');
    std::wstring hive = path.substr(0, end);
    // PowerShell writes the hive as a drive, so "HKCU:\Software\X" loses its colon here and ends
    // as "Software\X", just as "HKCU/Software/X" does.
    if (!hive.empty() && hive.back() == L':')
        hive.pop_back();
    // The TRUE asks for a comparison without regard to case, so "hkcu" passes as well; "HKLM"
    // gives nothing.
    if (CompareStringOrdinal(hive.c_str(), -1, L"HKCU", -1, TRUE) != CSTR_EQUAL)
        return std::nullopt;
    // A bare "HKCU" gives the empty path, meaning the hive's own root, which callers must keep
    // apart from nullopt.
    return end == std::wstring::npos ? std::wstring() : path.substr(end + 1);
}

// Another hive, a missing key and refused access all give a null Key, so callers treat them alike
// as "not there".
Key open(std::string_view key, REGSAM access) {
    const auto path = subkey_path(key);
    HKEY handle = nullptr;
    if (!path || RegOpenKeyExW(HKEY_CURRENT_USER, path->c_str(), 0, access, &handle) != 0)
        return nullptr;
    return Key(handle);
}

std::wstring expanded(const std::wstring& text) {
    // Without a buffer the call just reports the room needed, in characters with the final NUL.
    const DWORD size = ExpandEnvironmentStringsW(text.c_str(), nullptr, 0);
    std::wstring out(size, L'\0');
    const DWORD length = ExpandEnvironmentStringsW(text.c_str(), out.data(), size);
    // A variable may grow between the two calls, so that the text no longer fits; then, as on
    // failure, the text goes back unexpanded.
    if (length == 0 || length > size)
        return text;
    // The reported length counts the NUL: "abc" reports 4 and is cut to 3.
    out.resize(length - 1);
    return out;
}

} // namespace

std::optional<std::string> unavailable() {
    return std::nullopt;
}

std::vector<std::string> subkeys(std::string_view key) {
    std::vector<std::string> names;
    const Key handle = open(key, KEY_ENUMERATE_SUB_KEYS);
    if (!handle)
        return names;
    wchar_t name[256]; // a key name has at most 255 characters
    for (DWORD i = 0;; ++i) {
        // The call reads length as the buffer's size and overwrites it with the name's length, so
        // it must be set again each round; otherwise a short name would leave too little room for
        // a longer one.
        DWORD length = ARRAYSIZE(name);
        const LSTATUS status =
            RegEnumKeyExW(handle.get(), i, name, &length, nullptr, nullptr, nullptr, nullptr);
        // Running out of subkeys ends the loop, and so does any other error; the names read so far
        // are returned.
        if (status != ERROR_SUCCESS)
            break;
        names.push_back(win32_text::narrow(std::wstring_view(name, length)));
    }
    return names;
}

std::optional<std::string> get_value(std::string_view key, std::string_view name) {
    const Key handle = open(key, KEY_QUERY_VALUE);
    if (!handle)
        return std::nullopt;
    const std::wstring value_name = win32_text::widen(name);
    DWORD type = 0;
    DWORD size = 0;
    // Asks for the size in bytes first; a missing value already ends here.
    if (RegQueryValueExW(handle.get(), value_name.c_str(), nullptr, &type, nullptr, &size) != 0)
        return std::nullopt;
    std::string data(size, '\0');
    if (RegQueryValueExW(handle.get(), value_name.c_str(), nullptr, &type,
                         reinterpret_cast<BYTE*>(data.data()), &size) != 0)
        return std::nullopt;
    // The second call reports the bytes it really stored, which may be fewer than the first call
    // announced.
    data.resize(size);
    switch (type) {
    case REG_SZ:
    case REG_EXPAND_SZ: {
        // The registry counts bytes, the string characters: 8 bytes make 4 wchar_t, and an odd
        // last byte is dropped.
        std::wstring text(data.size() / sizeof(wchar_t), L'\0');
        data.copy(reinterpret_cast<char*>(text.data()), text.size() * sizeof(wchar_t));
        text.resize(std::wcslen(text.c_str())); // up to the first NUL, as .NET reads it
        return win32_text::narrow(type == REG_EXPAND_SZ ? expanded(text) : text);
    }
    case REG_DWORD:
        // The registry does not enforce a number's length, so a value of another size is refused
        // instead of being read in part.
        if (data.size() == sizeof(DWORD)) {
            DWORD number = 0;
            data.copy(reinterpret_cast<char*>(&number), sizeof(number));
            return std::to_string(number);
        }
        return std::nullopt;
    case REG_QWORD:
        if (data.size() == sizeof(ULONGLONG)) {
            ULONGLONG number = 0;
            data.copy(reinterpret_cast<char*>(&number), sizeof(number));
            return std::to_string(number);
        }
        return std::nullopt;
    default:
        return std::nullopt; // the scripts meet no other kind
    }
}

bool set_string(std::string_view key, std::string_view name, std::string_view text) {
    const auto path = subkey_path(key);
    HKEY raw = nullptr;
    // Opens the key or creates it along with its missing parents. The query right is needed too,
    // because the old value's type is read before the write.
    if (!path || RegCreateKeyExW(HKEY_CURRENT_USER, path->c_str(), 0, nullptr, 0,
                                 KEY_QUERY_VALUE | KEY_SET_VALUE, nullptr, &raw, nullptr) != 0)
        return false;
    const Key handle(raw);
    const std::wstring value_name = win32_text::widen(name);
    const std::wstring value = win32_text::widen(text);
    // An existing expandable string stays one, as Set-ItemProperty keeps its kind.
    DWORD type = REG_SZ;
    if (RegQueryValueExW(handle.get(), value_name.c_str(), nullptr, &type, nullptr, nullptr) != 0 ||
        type != REG_EXPAND_SZ)
        type = REG_SZ;
    // The size is in bytes and includes the final NUL: "abc" gives (3 + 1) * 2 = 8.
    const DWORD bytes = DWORD((value.size() + 1) * sizeof(wchar_t));
    return RegSetValueExW(handle.get(), value_name.c_str(), 0, type,
                          reinterpret_cast<const BYTE*>(value.c_str()), bytes) == 0;
}

} // namespace registry
