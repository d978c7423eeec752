// The name of the account this process runs as, read from its token.
#include "platform/platform.h"

#include "platform/win32/account.h"
#include "platform/win32/handle.h"
#include "platform/win32/wide.h"

#include <vector>

namespace platform {

namespace win32 {

std::optional<std::string> token_user_name(HANDLE token) {
    DWORD size = 0;
    // Asks only for the size; it stays 0 if the token cannot be queried, which the check below
    // catches.
    GetTokenInformation(token, TokenUser, nullptr, 0, &size);
    std::vector<unsigned char> buffer(size);
    if (size == 0 || !GetTokenInformation(token, TokenUser, buffer.data(), size, &size))
        return std::nullopt;
    // The SID lies inside `buffer`, which must therefore outlive the lookups.
    PSID sid = reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid;

    std::wstring name(256, L'\0');
    std::wstring domain(256, L'\0');
    // The second pass is for names that outgrow 256 characters: if the domain needs 300, it is
    // resized to 300 and looked up again.
    for (int attempt = 0; attempt < 2; ++attempt) {
        DWORD name_size = DWORD(name.size());
        DWORD domain_size = DWORD(domain.size());
        SID_NAME_USE use;
        if (LookupAccountSidW(nullptr, sid, name.data(), &name_size, domain.data(), &domain_size,
                              &use)) {
            // On success the sizes leave out the terminating null, so this trims the strings to
            // their text.
            name.resize(name_size);
            domain.resize(domain_size);
            // narrow is lossy, so malformed UTF-16 is refused here rather than returned as an
            // altered name.
            if (name.empty() || !is_valid_utf16(name) || !is_valid_utf16(domain))
                return std::nullopt;
            return domain.empty() ? narrow(name) : narrow(domain) + "\\" + narrow(name);
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            return std::nullopt;
        // The sizes now hold what is needed, terminating nulls included.
        name.resize(name_size);
        domain.resize(domain_size);
    }
    return std::nullopt;
}

} // namespace win32

std::optional<std::string> current_user_name() {
    HANDLE token = nullptr;
    if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token))
        return std::nullopt;
    // Closes the token on return; token_user_name only borrows it.
    const win32::UniqueHandle held(token);
    return win32::token_user_name(token);
}

} // namespace platform
