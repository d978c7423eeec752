// Holds each new file it finds without sharing, for a while, the first
// moment it can open it, as a scanner reading freshly written programs does:
//   hold_new_files.exe TARGET MILLISECONDS READY STOP
// TARGET as target_files.h reads it. Creates READY once it looks, then keeps
// trying every file TARGET names until the file STOP exists (two minutes at
// the latest); each file it gets it holds for MILLISECONDS (or until it
// ends) and lets go, and prints "held" with its path. Exit code 0.
#include "target_files.h"

#include <cstdio>
#include <cwchar>
#include <set>
#include <windows.h>

namespace {

DWORD hold_ms = 0;

DWORD WINAPI let_go_later(void* file) {
    Sleep(hold_ms);
    CloseHandle(static_cast<HANDLE>(file));
    return 0;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc != 5)
        return 2;
    hold_ms = DWORD(std::wcstoul(argv[2], nullptr, 10));
    CloseHandle(CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
    std::set<std::wstring> done;
    const ULONGLONG until = GetTickCount64() + 120000;
    for (unsigned tries = 0; GetTickCount64() < until; ++tries) {
        if (tries % 64 == 0 && GetFileAttributesW(argv[4]) != INVALID_FILE_ATTRIBUTES)
            break;
        for (const std::wstring& file : target_files(argv[1])) {
            if (done.count(file))
                continue;
            const HANDLE held =
                CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
            if (held == INVALID_HANDLE_VALUE)
                continue;
            done.insert(file);
            std::printf("held %ls\n", file.c_str());
            std::fflush(stdout);
            CloseHandle(CreateThread(nullptr, 0, let_go_later, held, 0, nullptr));
        }
    }
    return 0;
}
