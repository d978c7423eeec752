// The processes of this machine as tasklist would name them, from a process
// snapshot.
#include "process_list.h"

#include "win32_text.h"

#include <windows.h>

#include <tlhelp32.h>

#include <vector>

namespace process_list {
namespace {

// DOMAIN\user from the process's token; nothing when the process cannot be
// opened (another user's, without the rights) or its account not looked up.
std::optional<std::string> owner(DWORD pid) {
    const HANDLE process = OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, pid);
    if (!process)
        return std::nullopt;
    HANDLE token = nullptr;
    const bool opened = OpenProcessToken(process, TOKEN_QUERY, &token);
    CloseHandle(process);
    if (!opened)
        return std::nullopt;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> user(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, user.data(), size, &size);
    CloseHandle(token);
    if (!read)
        return std::nullopt;
    wchar_t name[256];
    wchar_t domain[256];
    DWORD name_size = 256;
    DWORD domain_size = 256;
    SID_NAME_USE use;
    if (!LookupAccountSidW(nullptr, reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid,
                           name, &name_size, domain, &domain_size, &use))
        return std::nullopt;
    const std::string account = win32_text::narrow(std::wstring_view(name, name_size));
    return domain_size == 0
               ? account
               : win32_text::narrow(std::wstring_view(domain, domain_size)) + "\\" + account;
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
