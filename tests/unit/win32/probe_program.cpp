// A small program for the process tests. It writes the arguments it got, as
// the C runtime split them, to "<its own path>.args" (UTF-16, each ending
// with a null), waits three seconds when the first is "--linger", and exits
// with code 7, so a test can see that it ran, what it
// was given and that its exit code came back.
#include <cstdio>
#include <string>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    wchar_t own[32768];
    const DWORD n = GetModuleFileNameW(nullptr, own, 32768);
    if (n == 0 || n >= 32768)
        return 1;
    std::wstring record;
    for (int i = 1; i < argc; ++i) {
        record += argv[i];
        record.push_back(L'\0');
    }
    const std::wstring report = std::wstring(own, n) + L".args";
    const HANDLE file = CreateFileW(report.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return 1;
    DWORD written;
    WriteFile(file, record.data(), DWORD(record.size() * sizeof(wchar_t)), &written, nullptr);
    CloseHandle(file);
    // Says something on both outputs, so that a caller draining them sees it.
    std::fputs("probe output\n", stdout);
    std::fputs("probe error\n", stderr);
    if (argc > 1 && std::wstring(argv[1]) == L"--linger")
        Sleep(3000);
    return 7;
}
