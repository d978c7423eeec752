// Overwrites a file with another program's bytes the first moment it can
// open it for writing, as a process racing the setup program would:
//   overwrite_on_open.exe TARGET SOURCE READY STOP
// Creates the file READY once it tries, then keeps opening TARGET (which may
// not exist yet; a folder of it may be given with "*", target_files.h) for
// writing, sharing everything, until it succeeds or the
// file STOP exists (a minute at the latest). Then it writes SOURCE's bytes over TARGET from the
// start and cuts it there. Exit code 0 once it has overwritten TARGET, 1 when it never could.
#include "target_files.h"

#include <windows.h>

#include <vector>

int wmain(int argc, wchar_t** argv) {
    if (argc != 5)
        return 2;
    const HANDLE source =
        CreateFileW(argv[2], GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
    if (source == INVALID_HANDLE_VALUE)
        return 2;
    std::vector<char> bytes(GetFileSize(source, nullptr));
    DWORD read = 0;
    ReadFile(source, bytes.data(), DWORD(bytes.size()), &read, nullptr);
    CloseHandle(source);
    CloseHandle(CreateFileW(argv[3], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));

    const ULONGLONG until = GetTickCount64() + 60000;
    for (unsigned tries = 0; GetTickCount64() < until; ++tries) {
        if (tries % 256 == 0 && GetFileAttributesW(argv[4]) != INVALID_FILE_ATTRIBUTES)
            return 1;
        HANDLE target = INVALID_HANDLE_VALUE;
        for (const std::wstring& file : target_files(argv[1]))
            if (target == INVALID_HANDLE_VALUE)
                target = CreateFileW(file.c_str(), GENERIC_WRITE,
                                     FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                     nullptr, OPEN_EXISTING, 0, nullptr);
        if (target == INVALID_HANDLE_VALUE)
            continue;
        DWORD written = 0;
        const bool ok = WriteFile(target, bytes.data(), read, &written, nullptr) &&
                        written == read && SetEndOfFile(target);
        CloseHandle(target);
        return ok ? 0 : 1;
    }
    return 1;
}
