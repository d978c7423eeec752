// Holds a file open without sharing until the program it waits for has
// reached the step before the file's writing, and a while after, as a reader
// that takes a moment over a file would:
//   hold_until.exe PATH KEY MILLISECONDS
// Creates PATH when it is missing and prints "held" once it holds it and
// watches HKEY_CURRENT_USER\KEY. When a value of that key is set, it waits
// MILLISECONDS more and lets go (after a minute at the latest). Exit code 0
// when it saw the value set, 1 when it did not.
#include <cstdio>
#include <cwchar>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 4)
        return 2;
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, argv[2], 0, KEY_NOTIFY, &key) != ERROR_SUCCESS)
        return 2;
    const HANDLE changed = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    if (RegNotifyChangeKeyValue(key, FALSE, REG_NOTIFY_CHANGE_LAST_SET, changed, TRUE) !=
        ERROR_SUCCESS)
        return 2;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 2;
    std::puts("held");
    std::fflush(stdout);
    const bool seen = WaitForSingleObject(changed, 60000) == WAIT_OBJECT_0;
    if (seen)
        Sleep(DWORD(std::wcstoul(argv[3], nullptr, 10)));
    CloseHandle(file);
    return seen ? 0 : 1;
}
