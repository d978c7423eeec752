// Runs a program to its end and prints its peak private memory (peak
// commit charge) and exit code:
//   peak_private_memory.exe PROGRAM [ARGUMENTS...]
#include "platform/win32/command_line_quoting.h"

#include <algorithm>
#include <cstdio>
#include <vector>
#include <windows.h>

#include <psapi.h> // after windows.h, which it needs

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    std::vector<std::wstring> args(argv + 2, argv + argc);
    std::wstring line = platform::win32::command_line_for(argv[1], args);
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    if (!CreateProcessW(argv[1], line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return 3;
    // Sampled while it runs: Wine answers nothing for a process that has
    // ended.
    SIZE_T peak_private = 0, peak_working_set = 0;
    do {
        PROCESS_MEMORY_COUNTERS_EX counters = {};
        counters.cb = sizeof counters;
        if (GetProcessMemoryInfo(process.hProcess,
                                 reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&counters),
                                 sizeof counters)) {
            peak_private =
                std::max({peak_private, counters.PrivateUsage, counters.PeakPagefileUsage});
            peak_working_set = std::max(peak_working_set, counters.PeakWorkingSetSize);
        }
    } while (WaitForSingleObject(process.hProcess, 5) == WAIT_TIMEOUT);
    DWORD code = 0;
    GetExitCodeProcess(process.hProcess, &code);
    std::printf("exit %lu\npeak private %.1f MiB\npeak working set %.1f MiB\n", code,
                peak_private / 1048576.0, peak_working_set / 1048576.0);
    return 0;
}
