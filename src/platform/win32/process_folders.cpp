// Folders that belong to one process by name, made fresh and swept once their
// process has ended.
#include "platform/halves.h"

#include "platform/win32/wide.h"

#include <windows.h>

namespace platform {

bool create_new_folder(const Path& folder) {
    return CreateDirectoryW(folder.c_str(), nullptr) != 0;
}

void remove_folders_of_ended_processes(const Path& parent, std::string_view prefix) {
    WIN32_FIND_DATAW found;
    const HANDLE search =
        FindFirstFileW((parent / Path(win32::wide(prefix) + L"*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    std::vector<Path> ended;
    do {
        // A link or junction stays: what it points to is not ours to sweep.
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        const auto id = process_id_in_folder_name(win32::narrow(found.cFileName), prefix);
        if (!id || *id == process_id())
            continue;
        if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(*id))) {
            CloseHandle(process);
            continue;
        }
        // Only "no process has this id": access denied means one runs.
        if (GetLastError() == ERROR_INVALID_PARAMETER)
            ended.push_back(parent / Path(found.cFileName));
    } while (FindNextFileW(search, &found));
    FindClose(search);
    half::delete_folders_except_own(ended);
}

} // namespace platform
