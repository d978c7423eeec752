// The processes of this machine as tasklist would name them, from a process
// snapshot.
#include "process_list.h"

#include "win32_text.h"

#include <windows.h>

#include <tlhelp32.h>

namespace process_list {

std::vector<Process> processes() {
    std::vector<Process> list;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return list;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        list.push_back({entry.th32ProcessID, win32_text::narrow(entry.szExeFile)});
    CloseHandle(snapshot);
    return list;
}

} // namespace process_list
