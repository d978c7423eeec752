// Whole folder trees: deleting and measuring them without following links.
// Deleting works through handles, as the POSIX half works through
// descriptors: each entry is opened as itself (a link is never followed),
// checked from its handle against what its folder listed, and removed through
// that handle; a folder is held open, undeletable and unrenamable, while its
// contents go. A name swapped for a link in between is never acted on.
#include "platform/platform.h"

#include "platform/win32/entry_handle.h"
#include "platform/win32/removal.h"

#include <string>
#include <vector>
#include <windows.h>
#include <winternl.h>

// The native listing call, which unlike the Win32 ones takes a name to list.
extern "C" NTSTATUS NTAPI NtQueryDirectoryFile(HANDLE file, HANDLE event, PIO_APC_ROUTINE apc,
                                               PVOID apc_context, PIO_STATUS_BLOCK io_status,
                                               PVOID information, ULONG length,
                                               FILE_INFORMATION_CLASS information_class,
                                               BOOLEAN single_entry, PUNICODE_STRING file_name,
                                               BOOLEAN restart_scan);

namespace platform {

namespace win32 {

namespace {

constexpr DWORD open_flags = FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT;
// Without delete sharing: nobody can rename or delete what is held open.
constexpr DWORD held_sharing = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr DWORD kind_bits = FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT;

bool is_dot_or_dot_dot(std::wstring_view name) {
    return name == L"." || name == L"..";
}

bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

bool same_name(std::wstring_view a, std::wstring_view b) {
    return CompareStringOrdinal(a.data(), int(a.size()), b.data(), int(b.size()), TRUE) ==
           CSTR_EQUAL;
}

// FindFirstFileW reads these as wildcards, so a name holding one could list
// some other entry.
bool has_wildcard(std::wstring_view name) {
    return name.find_first_of(L"*?<>\"") != std::wstring_view::npos;
}

// The entries of one batch of a handle's listing. Both record layouts keep
// the reparse tag in EaSize when the entry is a reparse point.
template <class Record>
void read_batch(const unsigned char* batch, bool with_id, std::vector<Listed>& entries) {
    for (auto* record = reinterpret_cast<const Record*>(batch);;
         record = reinterpret_cast<const Record*>(reinterpret_cast<const unsigned char*>(record) +
                                                  record->NextEntryOffset)) {
        const std::wstring_view name(record->FileName, record->FileNameLength / sizeof(wchar_t));
        if (!is_dot_or_dot_dot(name)) {
            Listed entry{std::wstring(name), record->FileAttributes, 0, 0,
                         std::uint64_t(record->EndOfFile.QuadPart)};
            if (is_link(entry.attributes))
                entry.reparse_tag = record->EaSize;
            if constexpr (requires { record->FileId; })
                if (with_id)
                    entry.id = std::uint64_t(record->FileId.QuadPart);
            entries.push_back(std::move(entry));
        }
        if (record->NextEntryOffset == 0)
            return;
    }
}

template <class Record>
std::optional<std::vector<Listed>> list_with(HANDLE folder, FILE_INFO_BY_HANDLE_CLASS restart,
                                             FILE_INFO_BY_HANDLE_CLASS next) {
    std::vector<unsigned char> batch(64 * 1024);
    std::vector<Listed> entries;
    for (bool first = true;; first = false) {
        if (!GetFileInformationByHandleEx(folder, first ? restart : next, batch.data(),
                                          DWORD(batch.size()))) {
            if (GetLastError() == ERROR_NO_MORE_FILES)
                return entries;
            return std::nullopt;
        }
        read_batch<Record>(batch.data(), true, entries);
    }
}

std::wstring joined(const std::wstring& folder_name, const std::wstring& name) {
    return folder_name.ends_with(L'\\') ? folder_name + name : folder_name + L'\\' + name;
}

// Removes everything inside the real folder held open at `folder`.
bool clear_open_folder(HANDLE folder, const Path& path) {
    const auto place = place_of(folder);
    const auto entries = place ? list_open_folder(folder) : std::nullopt;
    if (!entries)
        return false;
    bool all_gone = true;
    for (const Listed& listed : *entries) {
        const Path entry_path = path / Path(listed.name);
        auto entry = open_listed(entry_path, listed, *place);
        if (!entry) {
            if (GetLastError() != ERROR_FILE_NOT_FOUND)
                all_gone = false;
            continue;
        }
        if (!delete_opened(*entry, entry_path))
            all_gone = false;
    }
    return all_gone;
}

} // namespace

std::optional<Listed> list_in(HANDLE folder, std::wstring_view name, bool& missing) {
    missing = false;
    // The name is taken as a pattern: one holding a wildcard could list some
    // other entry.
    if (name.empty() || has_wildcard(name) || name.find_first_of(L"\\/") != name.npos)
        return std::nullopt;
    UNICODE_STRING pattern{USHORT(name.size() * sizeof(wchar_t)),
                           USHORT(name.size() * sizeof(wchar_t)), const_cast<PWSTR>(name.data())};
    alignas(LONGLONG) unsigned char record[sizeof(FILE_ID_BOTH_DIR_INFO) + 512 * sizeof(wchar_t)];
    IO_STATUS_BLOCK io{};
    const auto query = [&](FILE_INFORMATION_CLASS kind) {
        return NtQueryDirectoryFile(folder, nullptr, nullptr, nullptr, &io, record, sizeof record,
                                    kind, TRUE, &pattern, TRUE);
    };
    NTSTATUS status = query(FileIdBothDirectoryInformation);
    // Some file systems (network shares among them) give no ids.
    constexpr NTSTATUS invalid_info_class = NTSTATUS(0xC0000003),
                       invalid_parameter = NTSTATUS(0xC000000D);
    const bool with_id = status != invalid_info_class && status != invalid_parameter;
    if (!with_id)
        status = query(FileFullDirectoryInformation);
    if (status < 0) {
        // No match: "no such file" on a first listing, "no more files" where
        // a file system answers so.
        constexpr NTSTATUS no_such_file = NTSTATUS(0xC000000F),
                           no_more_files = NTSTATUS(0x80000006);
        missing = status == no_such_file || status == no_more_files;
        SetLastError(RtlNtStatusToDosError(status));
        return std::nullopt;
    }
    // Only the name itself matches (or its 8.3 short name, which lists the
    // entry under its full name).
    std::vector<Listed> entries;
    if (with_id)
        read_batch<FILE_ID_BOTH_DIR_INFO>(record, true, entries);
    else
        read_batch<FILE_FULL_DIR_INFO>(record, false, entries);
    if (entries.size() != 1) {
        SetLastError(ERROR_INVALID_NAME);
        return std::nullopt;
    }
    return std::move(entries.front());
}

std::optional<Place> place_of(HANDLE folder) {
    auto name = handle_name(folder);
    BY_HANDLE_FILE_INFORMATION info;
    if (!name || !GetFileInformationByHandle(folder, &info))
        return std::nullopt;
    return Place{std::move(*name), info.dwVolumeSerialNumber};
}

std::optional<std::vector<Listed>> list_open_folder(HANDLE folder) {
    if (auto entries = list_with<FILE_ID_BOTH_DIR_INFO>(folder, FileIdBothDirectoryRestartInfo,
                                                        FileIdBothDirectoryInfo))
        return entries;
    // Some file systems (network shares among them) give no ids.
    if (GetLastError() != ERROR_INVALID_PARAMETER)
        return std::nullopt;
    return list_with<FILE_FULL_DIR_INFO>(folder, FileFullDirectoryRestartInfo,
                                         FileFullDirectoryInfo);
}

std::optional<std::wstring> handle_name(HANDLE handle) {
    std::vector<unsigned char> buffer(sizeof(FILE_NAME_INFO) + 1024 * sizeof(wchar_t));
    for (int attempt = 0; attempt < 2; ++attempt) {
        if (GetFileInformationByHandleEx(handle, FileNameInfo, buffer.data(),
                                         DWORD(buffer.size()))) {
            const auto* info = reinterpret_cast<const FILE_NAME_INFO*>(buffer.data());
            return std::wstring(info->FileName, info->FileNameLength / sizeof(wchar_t));
        }
        if (GetLastError() != ERROR_MORE_DATA)
            return std::nullopt;
        buffer.resize(sizeof(FILE_NAME_INFO) + 32768 * sizeof(wchar_t));
    }
    return std::nullopt;
}

bool is_as_listed(const Seen& seen, const Listed& listed, const Place& parent) {
    return (listed.id == 0 || seen.id == listed.id) &&
           !((seen.attributes ^ listed.attributes) & kind_bits) && seen.volume == parent.volume &&
           same_name(seen.name, joined(parent.name, listed.name));
}

std::optional<Opened> open_listed(const Path& path, const Listed& listed, const Place& parent,
                                  DWORD access) {
    const bool listed_real_folder =
        (listed.attributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link(listed.attributes);
    if (listed_real_folder)
        access |= FILE_LIST_DIRECTORY;
    Opened entry;
    entry.handle = UniqueHandle(CreateFileW(path.c_str(), access, held_sharing, nullptr,
                                            OPEN_EXISTING, open_flags, nullptr));
    if (!entry.handle)
        return std::nullopt;
    FILE_ATTRIBUTE_TAG_INFO tag;
    BY_HANDLE_FILE_INFORMATION info;
    auto name = handle_name(entry.handle.get());
    if (!GetFileInformationByHandleEx(entry.handle.get(), FileAttributeTagInfo, &tag, sizeof tag) ||
        !GetFileInformationByHandle(entry.handle.get(), &info) || !name) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    // Changed since it was listed: a real folder swapped for a link (opened
    // as itself on Windows; Wine follows it, so only the id, the kind, the
    // name or the volume show it), or something else now at the name.
    const Seen seen{(std::uint64_t(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                    tag.FileAttributes, std::move(*name), info.dwVolumeSerialNumber};
    if (!is_as_listed(seen, listed, parent)) {
        SetLastError(ERROR_ACCESS_DENIED);
        return std::nullopt;
    }
    entry.attributes = tag.FileAttributes;
    entry.real_folder = listed_real_folder;
    return entry;
}

std::optional<Opened> open_entry(const Path& path, DWORD access, bool& missing) {
    missing = false;
    const Path parent = path.parent().empty() ? Path(L".") : path.parent();
    const UniqueHandle parent_handle(
        CreateFileW(parent.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const auto place = parent_handle ? place_of(parent_handle.get()) : std::nullopt;
    if (!place) {
        const DWORD error = GetLastError();
        missing = error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
        return std::nullopt;
    }
    const auto listed = list_in(parent_handle.get(), path.file_name().native(), missing);
    if (!listed)
        return std::nullopt;
    auto entry = open_listed(path, *listed, *place, access);
    if (!entry && GetLastError() == ERROR_FILE_NOT_FOUND)
        missing = true;
    return entry;
}

bool delete_opened(Opened& entry, const Path& path) {
    const bool cleared = !entry.real_folder || clear_open_folder(entry.handle.get(), path);
    const bool marked = mark_for_deletion(entry.handle.get());
    entry.handle.reset(); // without POSIX semantics the name goes only now
    return marked && cleared;
}

} // namespace win32

namespace {

std::uint64_t size_of(const Path& folder) {
    WIN32_FIND_DATAW data;
    const HANDLE search =
        FindFirstFileExW((folder / L"*").c_str(), FindExInfoBasic, &data, FindExSearchNameMatch,
                         nullptr, FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    std::uint64_t total = 0;
    do {
        const std::wstring_view name = data.cFileName;
        if (name == L"." || name == L"..")
            continue;
        // Only name surrogates (junctions, symbolic links) point elsewhere
        // in the namespace; other reparse points (deduplicated or cloud
        // files) are the file or folder itself. Windows never reports a
        // reparse point with tag 0, but Wine does so for its links to
        // folders: that counts as a link too.
        const bool points_elsewhere =
            (data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) &&
            (data.dwReserved0 == 0 || IsReparseTagNameSurrogate(data.dwReserved0));
        if ((data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) && !points_elsewhere)
            total += size_of(folder / Path(data.cFileName));
        else
            total += (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
    } while (FindNextFileW(search, &data));
    FindClose(search);
    return total;
}

} // namespace

bool delete_tree(const Path& folder) {
    // A trailing separator names the same entry; a root, "." or ".." would
    // name something else than the last component, and is refused.
    NativeString text = folder.native();
    while (Path(text).file_name().empty() && Path(text).parent() != Path(text))
        text.pop_back();
    const Path path(text);
    const std::wstring last = path.file_name().native();
    if (last.empty() || last == L"." || last == L"..")
        return false;

    bool missing = false;
    auto entry = win32::open_entry(path, win32::delete_access, missing);
    if (!entry)
        return missing;
    return win32::delete_opened(*entry, path);
}

std::uint64_t folder_size(const Path& folder) {
    // The folder itself is listed as named; only what lies inside it is
    // never followed.
    return size_of(folder);
}

} // namespace platform
