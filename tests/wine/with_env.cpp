// Runs a program with some environment variables changed and returns its
// exit code, for settings that Wine would otherwise fill in itself:
//   with_env.exe NAME=VALUE... -- PROGRAM [ARGUMENTS...]
// "NAME=" removes the variable. Arguments are passed on quoted as the
// program's own command-line function does.
#include "platform/win32/command_line_quoting.h"

#include <string>
#include <vector>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    int i = 1;
    for (; i < argc && std::wstring(argv[i]) != L"--"; ++i) {
        const std::wstring setting = argv[i];
        const std::size_t equals = setting.find(L'=');
        if (equals == std::wstring::npos)
            return 120;
        const std::wstring name = setting.substr(0, equals), value = setting.substr(equals + 1);
        SetEnvironmentVariableW(name.c_str(), value.empty() ? nullptr : value.c_str());
    }
    if (i + 1 >= argc)
        return 121;
    const std::wstring program = argv[i + 1];
    std::vector<std::wstring> args(argv + i + 2, argv + argc);
    std::wstring line = platform::win32::command_line_for(program, args);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 122;
    WaitForSingleObject(process.hProcess, INFINITE);
    DWORD code = 123;
    GetExitCodeProcess(process.hProcess, &code);
    return int(code);
}
