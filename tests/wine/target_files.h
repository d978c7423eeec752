// The files a helper program goes after: TARGET is a path, or a path whose
// last folder component, and maybe its file name, end in "*"
// ("C:\temp\Fendrake-Setup-*\*.exe"): those files in every folder of
// that beginning, as a program watching for the setup's files of each run
// would find them.
#pragma once

#include <string>
#include <vector>
#include <windows.h>

// The entries that match a pattern of FindFirstFileW, folders or files, as
// full paths.
inline std::vector<std::wstring> matching(const std::wstring& pattern, bool folders) {
    const std::wstring parent = pattern.substr(0, pattern.rfind(L'\\') + 1);
    std::vector<std::wstring> found_paths;
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return found_paths;
    do
        if (bool(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == folders)
            found_paths.push_back(parent + found.cFileName);
    while (FindNextFileW(search, &found));
    FindClose(search);
    return found_paths;
}

inline std::vector<std::wstring> target_files(const std::wstring& target) {
    const std::size_t star = target.find(L'*');
    if (star == std::wstring::npos)
        return {target};
    const std::size_t folder_end = target.find(L'\\', star);
    if (folder_end == std::wstring::npos)
        return {};
    const std::wstring name = target.substr(folder_end);
    std::vector<std::wstring> files;
    for (const std::wstring& folder : matching(target.substr(0, folder_end), true)) {
        if (name.find(L'*') == std::wstring::npos)
            files.push_back(folder + name);
        else
            for (const std::wstring& file : matching(folder + name, false))
                files.push_back(file);
    }
    return files;
}
