#include "platform/win32/removal.h"

#include "platform/win32/held_file.h"

namespace platform::win32 {

namespace {

// FileDispositionInfoEx and its flags (Windows 10 1607 and later), named
// here because the build targets older systems too.
constexpr auto file_disposition_info_ex = FILE_INFO_BY_HANDLE_CLASS(21);
struct DispositionEx {
    DWORD flags;
};
constexpr DWORD disposition_delete = 0x1;
constexpr DWORD disposition_posix_semantics = 0x2;
constexpr DWORD disposition_ignore_read_only = 0x10;

bool clear_read_only(HANDLE entry) {
    FILE_BASIC_INFO basic;
    FILE_STANDARD_INFO standard;
    if (!GetFileInformationByHandleEx(entry, FileBasicInfo, &basic, sizeof basic) ||
        !GetFileInformationByHandleEx(entry, FileStandardInfo, &standard, sizeof standard) ||
        !(basic.FileAttributes & FILE_ATTRIBUTE_READONLY) ||
        (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) || standard.NumberOfLinks != 1)
        return false;
    const DWORD attributes = basic.FileAttributes & ~DWORD(FILE_ATTRIBUTE_READONLY);
    FILE_BASIC_INFO changed = {}; // times of zero stay as they are
    changed.FileAttributes = attributes != 0 ? attributes : FILE_ATTRIBUTE_NORMAL;
    return SetFileInformationByHandle(entry, FileBasicInfo, &changed, sizeof changed);
}

} // namespace

UniqueHandle open_for_removal(const Path& path) {
    return UniqueHandle(
        CreateFileW(path.c_str(), DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

bool mark_for_deletion(HANDLE entry) {
    // At once where the system has POSIX semantics (the name is free for a
    // new file even while a reader holds the old one), else when the last
    // handle closes. Ignoring the read-only attribute leaves it unchanged.
    DispositionEx ex{disposition_delete | disposition_posix_semantics |
                     disposition_ignore_read_only};
    if (SetFileInformationByHandle(entry, file_disposition_info_ex, &ex, sizeof ex))
        return true;
    FILE_DISPOSITION_INFO classic{TRUE};
    if (SetFileInformationByHandle(entry, FileDispositionInfo, &classic, sizeof classic))
        return true;
    return GetLastError() == ERROR_ACCESS_DENIED && clear_read_only(entry) &&
           SetFileInformationByHandle(entry, FileDispositionInfo, &classic, sizeof classic);
}

bool remove_at_name(const Path& path) {
    UniqueHandle entry = patiently([&] { return open_for_removal(path); });
    if (!entry)
        return GetLastError() == ERROR_FILE_NOT_FOUND;
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!GetFileInformationByHandleEx(entry.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        ((tag.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) &&
         !(tag.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)))
        return false;
    return mark_for_deletion(entry.get());
}

} // namespace platform::win32
