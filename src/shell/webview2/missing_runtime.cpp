// The one dialog the shell shows: the WebView2 runtime is not there for this
// user. Its link opens in the default browser through the address opener.
#include "platform/win32/system_library.h"
#include "platform/win32/wide.h"
#include "shell/address.h"
#include "shell/webview2/parts.h"

#include <commctrl.h>

namespace shell::webview2 {
namespace {

constexpr wchar_t download_page[] = L"https://developer.microsoft.com/microsoft-edge/webview2/";

std::wstring message(const std::wstring& link) {
    return L"Could not find the WebView2 Runtime.\n\n"
           L"Make sure it is installed or download it from " +
           link +
           L"\n\n"
           L"You may have it installed on another user account, but it is not "
           L"available for this one.";
}

HRESULT CALLBACK on_dialog(HWND, UINT notification, WPARAM, LPARAM lparam, LONG_PTR) {
    if (notification == TDN_HYPERLINK_CLICKED) {
        const std::string address =
            platform::win32::narrow(reinterpret_cast<const wchar_t*>(lparam));
        if (auto checked = check_address(address))
            (void)open_address(*checked); // nothing more to say if it fails
    }
    return S_OK;
}

} // namespace

void show_missing_runtime_dialog() {
    const std::wstring text =
        message(std::wstring(L"<a href=\"") + download_page + L"\">" + download_page + L"</a>");
    TASKDIALOGCONFIG dialog{};
    dialog.cbSize = sizeof dialog;
    dialog.hInstance = GetModuleHandleW(nullptr);
    dialog.dwFlags = TDF_ENABLE_HYPERLINKS | TDF_SIZE_TO_CONTENT;
    dialog.dwCommonButtons = TDCBF_OK_BUTTON;
    dialog.pszWindowTitle = L"Error";
    dialog.pszMainIcon = TD_ERROR_ICON;
    dialog.pszContent = text.c_str();
    dialog.pfCallback = on_dialog;
    // The manifest binds comctl32 to its version 6, which has the task
    // dialog; without it the same words go in a plain message box.
    using ShowTaskDialog = decltype(&TaskDialogIndirect);
    const auto show =
        platform::win32::system_function<ShowTaskDialog>(L"comctl32.dll", "TaskDialogIndirect");
    if (show && SUCCEEDED(show(&dialog, nullptr, nullptr, nullptr)))
        return;
    MessageBoxW(nullptr, message(download_page).c_str(), L"Error", MB_OK | MB_ICONERROR);
}

} // namespace shell::webview2
