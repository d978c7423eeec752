// Swaps a folder for a link to another folder the moment the first entry of a
// watched folder is deleted, as someone racing a tree deletion would:
//   swap_on_delete.exe WATCHED FOLDER MOVED_TO READY UNIX_TARGET UNIX_LINK
// Creates the file READY once it watches. Then, on the first deletion in
// WATCHED, renames FOLDER to MOVED_TO and makes UNIX_LINK (FOLDER's own Unix
// name) a link to UNIX_TARGET. Wine cannot make junctions, so the link is a
// Unix symbolic link made by /bin/ln, which Wine shows as a folder reparse
// point. Exit code 0 once the swap is made, 1 when it could not be.
#include <windows.h>

#include <cstdio>
#include <string>

int wmain(int argc, wchar_t** argv) {
    if (argc != 7) {
        std::fputs("usage: swap_on_delete WATCHED FOLDER MOVED_TO READY UNIX_TARGET UNIX_LINK\n",
                   stderr);
        return 2;
    }
    const HANDLE watched = CreateFileW(
        argv[1], FILE_LIST_DIRECTORY, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
        nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
    if (watched == INVALID_HANDLE_VALUE)
        return 1;
    // Changes are gathered from the first call on, so READY follows it.
    alignas(DWORD) unsigned char changes[4096];
    OVERLAPPED overlapped = {};
    overlapped.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (!ReadDirectoryChangesW(watched, changes, sizeof changes, FALSE,
                               FILE_NOTIFY_CHANGE_FILE_NAME, nullptr, &overlapped, nullptr))
        return 1;
    CloseHandle(CreateFileW(argv[4], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    DWORD returned = 0;
    if (!GetOverlappedResult(watched, &overlapped, &returned, TRUE))
        return 1;

    if (!MoveFileW(argv[2], argv[3]))
        return 1;
    // Wine passes a Unix program's command line on word by word, quotes
    // included, so the paths must hold no spaces.
    std::wstring line = std::wstring(L"/bin/ln -s ") + argv[5] + L" " + argv[6];
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 1;
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    // Wine cannot wait for a Unix process: wait for the link instead.
    for (int i = 0; i < 400; ++i) {
        if (GetFileAttributesW(argv[2]) != INVALID_FILE_ATTRIBUTES)
            return 0;
        Sleep(5);
    }
    return 1;
}
