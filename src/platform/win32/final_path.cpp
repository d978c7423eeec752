/*
 * Finds where a path really leads by opening it, links followed, and asking Windows for the open
 * handle's name, then strips the long-path prefix. The target must exist: a failed open or query
 * gives nothing.
 */
#include "platform/platform.h"
#include "platform/win32/handle.h"

#include <string>

namespace platform {

std::optional<fs::path> final_path(const fs::path& path) {
    // Opening a folder needs backup semantics; the handle reads nothing.
    const win32::UniqueHandle file(
        CreateFileW(path.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                    nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return std::nullopt;
    std::wstring name(MAX_PATH, L'\0');
    // A length below the buffer size is the finished name without its null; otherwise it is the
    // size needed, so the buffer grows and the query repeats.
    for (;;) {
        const DWORD length = GetFinalPathNameByHandleW(file.get(), name.data(), DWORD(name.size()),
                                                       FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (length == 0)
            return std::nullopt;
        if (length < name.size()) {
            name.resize(length);
            break;
        }
        name.resize(length);
    }
    // "\\?\C:\..." back to the ordinary form; "\\?\UNC\server\..." to "\\server\...".
    if (name.starts_with(L"\\\\?\\UNC\\"))
        name = L"\\" + name.substr(7);
    else if (name.starts_with(L"\\\\?\\"))
        name = name.substr(4);
    // In the UNC form, offset 7 kept the backslash before the server, so one more in front
    // restored the pair.
    return fs::path(name);
}

} // namespace platform
