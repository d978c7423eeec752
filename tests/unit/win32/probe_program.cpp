// A small program for the process tests. It writes the arguments it got, as
// the C runtime split them, to "<its own path>.args" (UTF-16, each ending
// with a null), waits three seconds when the first is "--linger", and exits
// with code 7, so a test can see that it ran, what it
// was given and that its exit code came back. With "--leave-holder" it first
// starts a copy of itself that inherits its standard handles and waits a
// minute ("--hold"), and prints "holder <process id>".
#include <cstdio>
#include <string>
#include <windows.h>

namespace {

// A copy of this program that inherits the standard handles and outlives it.
DWORD start_holder(const wchar_t* own) {
    std::wstring line = L"\"" + std::wstring(own) + L"\" --hold";
    STARTUPINFOW startup{};
    startup.cb = sizeof startup;
    startup.dwFlags = STARTF_USESTDHANDLES;
    startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
    startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
    startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
    PROCESS_INFORMATION started{};
    if (!CreateProcessW(own, line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                        nullptr, &startup, &started))
        return 0;
    CloseHandle(started.hThread);
    CloseHandle(started.hProcess);
    return started.dwProcessId;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    wchar_t own[32768];
    const DWORD n = GetModuleFileNameW(nullptr, own, 32768);
    if (n == 0 || n >= 32768)
        return 1;
    if (argc > 1 && std::wstring(argv[1]) == L"--hold") {
        Sleep(60000);
        return 0;
    }
    if (argc > 1 && std::wstring(argv[1]) == L"--leave-holder")
        std::printf("holder %lu\n", static_cast<unsigned long>(start_holder(own)));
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
