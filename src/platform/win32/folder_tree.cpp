// Whole folder trees: deleting and measuring them without following links.
// The C++ library's remove_all descends into junctions under mingw, so the
// walk is done here with FindFirstFileExW, which reports each entry's
// attributes and reparse tag without opening it.
#include "platform/platform.h"

#include <string>
#include <vector>
#include <windows.h>

namespace platform {

namespace {

struct Entry {
    std::wstring name;
    DWORD attributes;
    DWORD reparse_tag; // meaningful only with FILE_ATTRIBUTE_REPARSE_POINT
    std::uint64_t size;
};

bool is_dot_or_dot_dot(const wchar_t* name) {
    return name[0] == L'.' && (name[1] == L'\0' || (name[1] == L'.' && name[2] == L'\0'));
}

// The entries of a folder, read in full before anything in it changes.
std::optional<std::vector<Entry>> list_entries(const Path& folder) {
    const std::wstring pattern = (folder / L"*").native();
    WIN32_FIND_DATAW data;
    const HANDLE search =
        FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &data, FindExSearchNameMatch, nullptr,
                         FIND_FIRST_EX_LARGE_FETCH);
    if (search == INVALID_HANDLE_VALUE)
        return GetLastError() == ERROR_FILE_NOT_FOUND ? std::optional(std::vector<Entry>{})
                                                      : std::nullopt;
    std::vector<Entry> entries;
    do {
        if (is_dot_or_dot_dot(data.cFileName))
            continue;
        entries.push_back({data.cFileName, data.dwFileAttributes, data.dwReserved0,
                           (std::uint64_t(data.nFileSizeHigh) << 32) | data.nFileSizeLow});
    } while (FindNextFileW(search, &data));
    const bool complete = GetLastError() == ERROR_NO_MORE_FILES;
    FindClose(search);
    if (!complete)
        return std::nullopt;
    return entries;
}

bool is_link(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0;
}

// Only name surrogates (junctions, symbolic links) point elsewhere in the
// namespace; other reparse points (deduplicated or cloud files) are the file
// or folder itself. Windows never reports a reparse point with tag 0, but
// Wine does so for its links to folders: that counts as a link too.
bool points_elsewhere(const Entry& entry) {
    return is_link(entry.attributes) &&
           (entry.reparse_tag == 0 || IsReparseTagNameSurrogate(entry.reparse_tag));
}

// Removes one entry that is not a folder to descend into: a file, or a link
// of either kind (removed as the link it is).
bool remove_entry(const Path& path, DWORD attributes) {
    if (attributes & FILE_ATTRIBUTE_READONLY)
        SetFileAttributesW(path.c_str(), attributes & ~DWORD(FILE_ATTRIBUTE_READONLY));
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) ? RemoveDirectoryW(path.c_str()) != 0
                                                   : DeleteFileW(path.c_str()) != 0;
}

// Removes everything inside a real folder; goes on past failures.
bool clear_folder(const Path& folder) {
    const auto entries = list_entries(folder);
    if (!entries)
        return false;
    bool all_gone = true;
    for (const Entry& entry : *entries) {
        const Path path = folder / entry.name;
        const bool real_folder =
            (entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !is_link(entry.attributes);
        if (real_folder && !clear_folder(path))
            all_gone = false;
        if (!remove_entry(path, entry.attributes) && GetLastError() != ERROR_FILE_NOT_FOUND)
            all_gone = false;
    }
    return all_gone;
}

std::uint64_t size_of(const Path& folder) {
    const auto entries = list_entries(folder);
    if (!entries)
        return 0;
    std::uint64_t total = 0;
    for (const Entry& entry : *entries) {
        if ((entry.attributes & FILE_ATTRIBUTE_DIRECTORY) && !points_elsewhere(entry))
            total += size_of(folder / entry.name);
        else
            total += entry.size;
    }
    return total;
}

} // namespace

bool delete_tree(const Path& folder) {
    // "." or ".." as the last component would name some other folder.
    Path path = folder;
    while (path.file_name().empty() && path.parent() != path)
        path = path.parent();
    const std::wstring last = path.file_name().native();
    if (last.empty() || last == L"." || last == L"..")
        return false;

    const DWORD attributes = GetFileAttributesW(path.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES) {
        const DWORD error = GetLastError();
        return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
    }
    // A link (or a file) at the name goes itself, never what it points to.
    if (!(attributes & FILE_ATTRIBUTE_DIRECTORY) || is_link(attributes))
        return remove_entry(path, attributes);
    const bool cleared = clear_folder(path);
    return remove_entry(path, attributes) && cleared;
}

std::uint64_t folder_size(const Path& folder) {
    // The folder itself is listed as named; only what lies inside it is
    // never followed.
    return size_of(folder);
}

} // namespace platform
