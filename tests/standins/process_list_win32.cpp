// The processes of this machine as tasklist would name them, from a process
// snapshot.
#include "process_list.h"

#include "platform/win32/account.h"
#include "platform/win32/handle.h"
#include "win32_text.h"

#include <windows.h>

#include <tlhelp32.h>

namespace process_list {
namespace {

// DOMAIN\user from the process's token; nothing when the process cannot be
// opened (another user's, without the rights) or its account not looked up.
// The program's own reading of a token (current_user_name) names the owner,
// so that the stand-in and the program agree on the spelling.
std::optional<std::string> owner(DWORD pid) {
    const platform::win32::UniqueHandle process(
        OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid));
    HANDLE token = nullptr;
    if (!process || !OpenProcessToken(process.get(), TOKEN_QUERY, &token))
        return std::nullopt;
    const platform::win32::UniqueHandle held(token);
    return platform::win32::token_user_name(token);
}

} // namespace

std::vector<Process> processes() {
    std::vector<Process> list;
    const HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return list;
    PROCESSENTRY32W entry{};
    entry.dwSize = sizeof(entry);
    for (BOOL more = Process32FirstW(snapshot, &entry); more;
         more = Process32NextW(snapshot, &entry))
        list.push_back(
            {entry.th32ProcessID, win32_text::narrow(entry.szExeFile), owner(entry.th32ProcessID)});
    CloseHandle(snapshot);
    return list;
}

} // namespace process_list
