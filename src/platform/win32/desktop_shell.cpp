#include "platform/win32/desktop_shell.h"

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <utility>

namespace platform::win32 {

namespace {

// COM on this thread for the call: the window's thread has it already (a
// single-threaded apartment); any other thread gets one for the moment.
class ComForCall {
  public:
    ComForCall() : result_(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)) {}
    ComForCall(const ComForCall&) = delete;
    ComForCall& operator=(const ComForCall&) = delete;
    ~ComForCall() {
        if (SUCCEEDED(result_))
            CoUninitialize();
    }
    bool usable() const { return SUCCEEDED(result_) || result_ == RPC_E_CHANGED_MODE; }

  private:
    HRESULT result_;
};

// A BSTR that frees itself.
class Text {
  public:
    explicit Text(const wchar_t* text) : bstr_(SysAllocString(text)) {}
    Text(const Text&) = delete;
    Text& operator=(const Text&) = delete;
    ~Text() { SysFreeString(bstr_); }
    BSTR get() const { return bstr_; }

  private:
    BSTR bstr_;
};

bool as_this_process(const std::wstring& file, const wchar_t* verb, ULONG mask) {
    SHELLEXECUTEINFOW info{};
    info.cbSize = sizeof info;
    info.fMask = mask;
    info.lpVerb = verb;
    info.lpFile = file.c_str();
    info.nShow = SW_SHOWNORMAL;
    return ShellExecuteExW(&info) != 0;
}

// The desktop's folder view's dispatch object, and the desktop window that
// the shell's window list gives with it.
Com<IShellDispatch2> desktop_dispatch(HWND& window) {
    Com<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                windows.put_void())))
        return {};
    VARIANT location{};
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT root{};
    long handle = 0;
    Com<IDispatch> desktop;
    if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &handle, SWFO_NEEDDISPATCH,
                              desktop.put()) != S_OK ||
        !desktop)
        return {};
    window = reinterpret_cast<HWND>(static_cast<LONG_PTR>(handle));
    Com<IServiceProvider> services;
    Com<IShellBrowser> browser;
    if (!desktop.query(IID_IServiceProvider, services) ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())))
        return {};
    Com<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(view.put())) || !view)
        return {};
    Com<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void())))
        return {};
    Com<IShellFolderViewDual> folder_view;
    Com<IDispatch> application;
    if (!background.query(IID_IShellFolderViewDual, folder_view) ||
        FAILED(folder_view->get_Application(application.put())) || !application)
        return {};
    Com<IShellDispatch2> dispatch;
    application.query(IID_IShellDispatch2, dispatch);
    return dispatch;
}

// The process of a window, opened; nothing when the window has none or its
// id passed to another process before it was opened.
UniqueHandle window_process(HWND window) {
    DWORD id = 0;
    if (window == nullptr || GetWindowThreadProcessId(window, &id) == 0 || id == 0)
        return {};
    UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION | SYNCHRONIZE, FALSE, id));
    DWORD again = 0;
    if (!process || GetWindowThreadProcessId(window, &again) == 0 || again != id ||
        WaitForSingleObject(process.get(), 0) != WAIT_TIMEOUT)
        return {};
    return process;
}

} // namespace

OpenRoad open_road(std::optional<bool> own_elevated, std::optional<bool> shell_elevated) {
    if (own_elevated == false)
        return OpenRoad::as_this_process;
    // An elevated shell (UAC off) runs with the rights the user signed in
    // with all the same; only a shell whose token cannot be read is not asked.
    return shell_elevated.has_value() ? OpenRoad::through_desktop_shell : OpenRoad::none;
}

std::optional<bool> is_elevated(HANDLE process) {
    HANDLE token = nullptr;
    if (!OpenProcessToken(process, TOKEN_QUERY, &token))
        return std::nullopt;
    const UniqueHandle held(token);
    TOKEN_ELEVATION elevation{};
    DWORD size = 0;
    if (!GetTokenInformation(token, TokenElevation, &elevation, sizeof elevation, &size))
        return std::nullopt;
    return elevation.TokenIsElevated != 0;
}

std::optional<DesktopShell> find_desktop_shell() {
    HWND window = nullptr;
    auto dispatch = desktop_dispatch(window);
    if (!dispatch)
        return std::nullopt;
    auto process = window_process(window);
    if (!process)
        return std::nullopt;
    return DesktopShell{std::move(dispatch), std::move(process)};
}

bool open_through(const DesktopShell& shell, const std::wstring& file, const wchar_t* verb) {
    const Text text(file.c_str());
    VARIANT arguments{}, folder{}, operation{}, show{};
    const Text verb_text(verb ? verb : L"");
    if (verb) {
        operation.vt = VT_BSTR;
        operation.bstrVal = verb_text.get();
    }
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return SUCCEEDED(shell.dispatch->ShellExecute(text.get(), arguments, folder, operation, show));
}

bool shell_open(const std::wstring& file, const wchar_t* verb, ULONG mask) {
    const auto own = is_elevated(GetCurrentProcess());
    if (open_road(own, std::nullopt) == OpenRoad::as_this_process)
        return as_this_process(file, verb, mask);
    // Elevated, or not to be told: only the shell's process may start it, and
    // only when that very process's token can be read.
    const ComForCall com;
    if (!com.usable())
        return false;
    const auto shell = find_desktop_shell();
    if (!shell ||
        open_road(own, is_elevated(shell->process.get())) != OpenRoad::through_desktop_shell)
        return false;
    return open_through(*shell, file, verb);
}

} // namespace platform::win32
