// Single files and folders: metadata query, identity, folder creation,
// delete.
#include "platform/platform.h"

#include "platform/win32/entry_handle.h"
#include "platform/win32/handle.h"
#include "platform/win32/removal.h"

#include <windows.h>

namespace platform {

using win32::UniqueHandle;

bool exists(const Path& path) {
    // Attributes of the entry itself: a link whose target is gone still
    // occupies the name.
    WIN32_FILE_ATTRIBUTE_DATA data;
    return GetFileAttributesExW(path.c_str(), GetFileExInfoStandard, &data) != 0;
}

std::optional<FileIdentity> file_identity(const Path& path) {
    // Opened for no access at all, links and junctions followed; a folder
    // opens only with backup semantics.
    const UniqueHandle file(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    return file ? win32::handle_identity(file.get()) : std::nullopt;
}

namespace win32 {

std::optional<FileIdentity> handle_identity(HANDLE handle) {
    BY_HANDLE_FILE_INFORMATION info;
    if (!GetFileInformationByHandle(handle, &info))
        return std::nullopt;
    return FileIdentity{info.dwVolumeSerialNumber,
                        (std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow};
}

} // namespace win32

std::optional<Path> final_path(const Path& path) {
    const UniqueHandle file(CreateFileW(
        path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    if (!file)
        return std::nullopt;
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetFinalPathNameByHandleW(file.get(), buffer.data(), DWORD(buffer.size()),
                                                  FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
        if (n == 0)
            return std::nullopt;
        if (n < buffer.size()) {
            buffer.resize(n);
            break;
        }
        buffer.resize(n);
    }
    // The answer comes in the long-path form: "\\?\C:\..." or
    // "\\?\UNC\server\share\...".
    const std::wstring_view unc = L"\\\\?\\UNC\\", local = L"\\\\?\\";
    if (buffer.starts_with(unc))
        return Path(L"\\\\" + buffer.substr(unc.size()));
    if (buffer.starts_with(local))
        return Path(buffer.substr(local.size()));
    return Path(std::move(buffer));
}

namespace {

bool is_folder(const Path& path) {
    const DWORD attributes = GetFileAttributesW(path.c_str());
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

} // namespace

bool create_folders(const Path& folder) {
    if (is_folder(folder))
        return true;
    const Path parent = folder.parent();
    if (!parent.empty() && parent != folder && !create_folders(parent))
        return false;
    // Someone else may make it in between: what counts is that it is there.
    CreateDirectoryW(folder.c_str(), nullptr);
    return is_folder(folder);
}

bool delete_file(const Path& path) {
    // Through the entry's own handle: a read-only attribute is cleared (as
    // POSIX deletes a read-only file all the same) only where that changes
    // nothing but the file that goes.
    const UniqueHandle entry = win32::open_for_removal(path);
    FILE_ATTRIBUTE_TAG_INFO tag;
    return entry &&
           GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &tag, sizeof tag) &&
           !(tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
           win32::mark_for_deletion(entry.get());
}

} // namespace platform
