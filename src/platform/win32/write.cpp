// Writing whole files from memory.
#include "platform/halves.h"

#include "platform/win32/handle.h"

#include <algorithm>
#include <string>
#include <windows.h>

namespace platform {

using win32::UniqueHandle;

namespace {

// Removes a symbolic link, junction or other reparse point at the name (the
// link itself, never its target). True when no link is left there.
bool remove_link_at(const Path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || !(attributes & FILE_ATTRIBUTE_REPARSE_POINT))
        return true;
    // A folder link (junction, directory symbolic link) goes with
    // RemoveDirectoryW, a file link with DeleteFileW; neither follows it.
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) != 0
                                                   : DeleteFileW(path.c_str()) != 0;
}

bool is_reparse_point(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return !GetFileInformationByHandle(file, &info) ||
           (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

bool write_all(HANDLE file, const std::byte* data, std::size_t size) {
    constexpr std::size_t chunk = 64u << 20;
    while (size > 0) {
        DWORD written = 0;
        if (!WriteFile(file, data, DWORD(std::min(size, chunk)), &written, nullptr) || written == 0)
            return false;
        data += written;
        size -= written;
    }
    return true;
}

// Creates or truncates the file and writes it; `sharing` is what others
// holding it open may be doing meanwhile.
WriteResult write_shared(const Path& path, std::span<const std::byte> bytes, DWORD sharing) {
    if (!remove_link_at(path))
        return WriteResult::not_opened;
    // A link made at the name since it was removed is opened as itself and
    // refused, never followed.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, sharing, nullptr, CREATE_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file)
        return WriteResult::not_opened;
    if (is_reparse_point(file.get()))
        return WriteResult::not_opened;
    const bool written = write_all(file.get(), bytes.data(), bytes.size());
    const bool closed = CloseHandle(file.release()) != 0;
    return written && closed ? WriteResult::written : WriteResult::partly_written;
}

} // namespace

WriteResult write_file(const Path& path, std::span<const std::byte> bytes) {
    // No sharing: a file held open by someone else, or a running program,
    // fails to open and nothing changes.
    return write_shared(path, bytes, 0);
}

namespace {

// Writes a new file of our own next to `path`; nothing when that fails.
std::optional<Path> write_sibling(const Path& path, std::string_view bytes) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Path temporary = half::temporary_sibling(path);
        UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return std::nullopt;
        }
        const bool written =
            write_all(file.get(), reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
        const bool closed = CloseHandle(file.release()) != 0;
        if (written && closed)
            return temporary;
        DeleteFileW(temporary.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

namespace half {

bool replace_by_rename(const Path& path, std::string_view bytes) {
    const auto temporary = write_sibling(path, bytes);
    if (!temporary)
        return false;
    if (MoveFileExW(temporary->c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return true;
    DeleteFileW(temporary->c_str());
    return false;
}

bool rewrite_in_place(const Path& path, std::string_view bytes) {
    const auto data = std::span(reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
    return write_shared(path, data, FILE_SHARE_READ | FILE_SHARE_WRITE) == WriteResult::written;
}

} // namespace half

} // namespace platform
