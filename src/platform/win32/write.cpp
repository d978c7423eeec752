// Writing whole files from memory.
#include "platform/halves.h"

#include "platform/win32/entry_handle.h"
#include "platform/win32/handle.h"

#include <algorithm>
#include <string>
#include <windows.h>

namespace platform {

using win32::UniqueHandle;

namespace {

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

std::span<const std::byte> bytes_of(std::string_view text) {
    return std::as_bytes(std::span(text.data(), text.size()));
}

// A file of one name that is neither a link nor a folder: what may be
// written into in place.
bool is_plain_file(HANDLE file) {
    BY_HANDLE_FILE_INFORMATION info;
    return GetFileInformationByHandle(file, &info) &&
           !(info.dwFileAttributes & (FILE_ATTRIBUTE_REPARSE_POINT | FILE_ATTRIBUTE_DIRECTORY)) &&
           info.nNumberOfLinks == 1;
}

struct Sibling {
    Path path;
    FileIdentity identity;
};

// Writes a new file of our own next to `path`; nothing when that fails.
std::optional<Sibling> write_sibling(const Path& path, std::string_view bytes) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        const Path temporary = half::temporary_sibling(path);
        UniqueHandle file(CreateFileW(temporary.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!file) {
            if (GetLastError() == ERROR_FILE_EXISTS || GetLastError() == ERROR_ALREADY_EXISTS)
                continue;
            return std::nullopt;
        }
        const auto identity = win32::handle_identity(file.get());
        const bool written = write_all(file.get(), bytes_of(bytes).data(), bytes.size());
        const bool closed = CloseHandle(file.release()) != 0;
        if (identity && written && closed)
            return Sibling{temporary, *identity};
        DeleteFileW(temporary.c_str());
        return std::nullopt;
    }
    return std::nullopt;
}

} // namespace

namespace half {

std::optional<FileIdentity> replace_by_rename(const Path& path, std::string_view bytes) {
    const auto sibling = write_sibling(path, bytes);
    if (!sibling)
        return std::nullopt;
    if (MoveFileExW(sibling->path.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING))
        return sibling->identity;
    DeleteFileW(sibling->path.c_str());
    return std::nullopt;
}

std::optional<FileIdentity> rewrite_in_place(const Path& path, std::string_view bytes) {
    // Opened as itself alongside readers, and emptied through its handle only
    // when it is a plain file of one name: a hard link there would carry the
    // write to another file.
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                  nullptr, OPEN_ALWAYS,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || !is_plain_file(file.get()) || !SetEndOfFile(file.get()))
        return std::nullopt;
    const auto identity = win32::handle_identity(file.get());
    const bool written = write_all(file.get(), bytes_of(bytes).data(), bytes.size());
    if (!CloseHandle(file.release()) || !written)
        return std::nullopt;
    return identity;
}

bool holds(const Path& path, const FileIdentity& written, std::string_view bytes) {
    const UniqueHandle file(CreateFileW(
        path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!file || win32::handle_identity(file.get()) != written)
        return false;
    std::string back(bytes.size() + 1, '\0');
    DWORD read = 0;
    return ReadFile(file.get(), back.data(), DWORD(back.size()), &read, nullptr) &&
           std::string_view(back.data(), read) == bytes;
}

} // namespace half

} // namespace platform
