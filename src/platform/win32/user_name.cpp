// The name of the account this process runs as, read from its token.
#include "platform/platform.h"

#include "platform/win32/wide.h"

#include <windows.h>

#include <vector>

namespace platform {

std::optional<std::string> current_user_name() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::nullopt;
    DWORD size = 0;
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    const bool read = size > 0 && GetTokenInformation(token, TokenUser, buffer.data(), size, &size);
    CloseHandle(token);
    if (!read)
        return std::nullopt;
    PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;

    std::wstring name(256, L'\0');
    std::wstring domain(256, L'\0');
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD name_size = DWORD(name.size());
        DWORD domain_size = DWORD(domain.size());
        SID_NAME_USE use;
        if (LookupAccountSidW(nullptr, sid, name.data(), &name_size, domain.data(), &domain_size,
                              &use)) {
            name.resize(name_size);
            domain.resize(domain_size);
            if (name.empty() || !win32::is_valid_utf16(name) || !win32::is_valid_utf16(domain))
                return std::nullopt;
            return domain.empty() ? win32::narrow(name)
                                  : win32::narrow(domain) + "\\" + win32::narrow(name);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return std::nullopt;
        // The sizes now hold what is needed, terminating nulls included.
        name.resize(name_size);
        domain.resize(domain_size);
    }
    return std::nullopt;
}

} // namespace platform
