// Holds a file open without sharing until another file appears, as a reader
// that takes a moment over a file would:
//   hold_until.exe PATH RELEASE
// Creates PATH when it is missing; prints "held" once it holds it, and lets
// go as soon as RELEASE exists (or after a minute at the latest).
#include <cstdio>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    if (argc != 3)
        return 2;
    const HANDLE file = CreateFileW(argv[1], GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    std::puts("held");
    std::fflush(stdout);
    for (int waited = 0; waited < 12000 && GetFileAttributesW(argv[2]) == INVALID_FILE_ATTRIBUTES;
         ++waited)
        Sleep(5);
    CloseHandle(file);
    return 0;
}
