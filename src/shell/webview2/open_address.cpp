#include "platform/win32/desktop_shell.h"
#include "platform/win32/wide.h"
#include "shell/address.h"
#include "shell/webview2/parts.h"

#include <shellapi.h>
#include <shlwapi.h>

namespace shell::webview2 {

std::expected<void, std::string> open_address(const std::string& address) {
    const std::wstring text = platform::win32::wide(address);
    // Parsed again by the system's own rules: its idea of the scheme must be
    // one the opener hands on, whatever the shared check concluded.
    wchar_t scheme[32];
    DWORD length = 32;
    if (FAILED(UrlGetPartW(text.c_str(), scheme, &length, URL_PART_SCHEME, 0)))
        return std::unexpected(not_opened(not_an_address));
    if (!opener_scheme(platform::win32::narrow(scheme)))
        return std::unexpected(not_opened(scheme_not_opened));
    // The browser runs with the user's own rights even when this process
    // runs elevated.
    if (!platform::win32::shell_open(text, L"open", SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI))
        return std::unexpected(not_opened("the system has no program for it"));
    return {};
}

} // namespace shell::webview2
