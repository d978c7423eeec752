// The one dialog the shell shows: the WebView2 runtime is not there for this
// user. Its link opens in the default browser through the address opener.
#include "shell/address.h"
#include "shell/webview2/parts.h"

#include <commctrl.h>

namespace shell::webview2 {
namespace {

constexpr wchar_t download_page[] = L"https://developer.microsoft.com/microsoft-edge/webview2/";

HRESULT CALLBACK on_dialog(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        const std::string address = narrow(reinterpret_cast<const wchar_t*>(lparam));
        if (auto checked = check_address(address))
            (void)open_address(*checked); // nothing more to say if it fails
    }
    return S_OK;
}

} // namespace

void show_missing_runtime_dialog() {
    const std::wstring link =
        std::wstring(L"<a href=\"") + download_page + L"\">" + download_page + L"</a>";
    const std::wstring text = L"Could not find the WebView2 Runtime.\n\n"
                              L"Make sure it is installed or download it from " +
                              link +
                              L"\n\n"
                              L"You may have it installed on another user account, but it is not "
                              L"available for this one.";
    TASKDIALOGCONFIG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.hInstance = GetModuleHandleW(nullptr);
    dialog.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_SIZE_TO_CONTENT;
    dialog.dwCommonButtons = TDCBF_OK_BUTTON;
    dialog.pszWindowTitle = L"Error";
    dialog.pszMainIcon = TD_ERROR_ICON;
    dialog.pszContent = text.c_str();
    dialog.pfCallback = on_dialog;
    TaskDialogIndirect(&dialog, nullptr, nullptr, nullptr);
}

} // namespace shell::webview2
