#include "platform/win32/desktop_shell.h"

#include "platform/win32/handle.h"

#include <exdisp.h>
#include <shellapi.h>
#include <shldisp.h>
#include <shlguid.h>
#include <shlobj.h>
#include <shobjidl.h>
#include <utility>

namespace platform::win32 {

namespace {

// One COM reference, released when it goes.
template <class Interface> class Ref {
  public:
    Ref() = default;
    Ref(Ref&& other) noexcept : p_(std::exchange(other.p_, nullptr)) {}
    Ref(const Ref&) = delete;
    Ref& operator=(const Ref&) = delete;
    ~Ref() {
        if (p_)
            p_->Release();
    }
    Interface* operator->() const { return p_; }
    Interface** put() { return &p_; }
    void** put_void() { return reinterpret_cast<void**>(&p_); }
    explicit operator bool() const { return p_ != nullptr; }

    template <class Other> Ref<Other> as() const {
        Ref<Other> other;
        if (p_)
            p_->QueryInterface(__uuidof(Other), other.put_void());
        return other;
    }

  private:
    Interface* p_ = nullptr;
};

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

// The desktop shell's own dispatch object, reached from its folder view.
Ref<IShellDispatch2> desktop_dispatch() {
    Ref<IShellWindows> windows;
    if (FAILED(CoCreateInstance(CLSID_ShellWindows, nullptr, CLSCTX_LOCAL_SERVER, IID_IShellWindows,
                                windows.put_void())))
        return {};
    VARIANT location{};
    location.vt = VT_I4;
    location.lVal = CSIDL_DESKTOP;
    VARIANT root{};
    long window = 0;
    Ref<IDispatch> desktop;
    if (windows->FindWindowSW(&location, &root, SWC_DESKTOP, &window, SWFO_NEEDDISPATCH,
                              desktop.put()) != S_OK ||
        !desktop)
        return {};
    Ref<IShellBrowser> browser;
    const auto services = desktop.as<IServiceProvider>();
    if (!services ||
        FAILED(services->QueryService(SID_STopLevelBrowser, IID_IShellBrowser, browser.put_void())))
        return {};
    Ref<IShellView> view;
    if (FAILED(browser->QueryActiveShellView(view.put())) || !view)
        return {};
    Ref<IDispatch> background;
    if (FAILED(view->GetItemObject(SVGIO_BACKGROUND, IID_IDispatch, background.put_void())))
        return {};
    const auto folder_view = background.as<IShellFolderViewDual>();
    Ref<IDispatch> application;
    if (!folder_view || FAILED(folder_view->get_Application(application.put())) || !application)
        return {};
    return application.as<IShellDispatch2>();
}

} // namespace

OpenRoad open_road(std::optional<bool> own_elevated, std::optional<bool> shell_elevated) {
    return own_elevated == true && shell_elevated == false ? OpenRoad::through_desktop_shell
                                                           : OpenRoad::as_this_process;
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

std::optional<bool> is_shell_elevated() {
    const HWND shell = GetShellWindow();
    DWORD id = 0;
    if (shell == nullptr || GetWindowThreadProcessId(shell, &id) == 0 || id == 0)
        return std::nullopt;
    const UniqueHandle process(OpenProcess(PROCESS_QUERY_LIMITED_INFORMATION, FALSE, id));
    if (!process)
        return std::nullopt;
    return is_elevated(process.get());
}

bool open_through_desktop_shell(const std::wstring& file, const wchar_t* verb) {
    const ComForCall com;
    if (!com.usable())
        return false;
    const auto dispatch = desktop_dispatch();
    if (!dispatch)
        return false;
    const Text text(file.c_str());
    VARIANT arguments{}, folder{}, operation{}, show{};
    const Text verb_text(verb ? verb : L"");
    if (verb) {
        operation.vt = VT_BSTR;
        operation.bstrVal = verb_text.get();
    }
    show.vt = VT_I4;
    show.lVal = SW_SHOWNORMAL;
    return SUCCEEDED(dispatch->ShellExecute(text.get(), arguments, folder, operation, show));
}

bool shell_open(const std::wstring& file, const wchar_t* verb, ULONG mask) {
    // The shell is asked about only when this process is elevated.
    const auto own = is_elevated(GetCurrentProcess());
    const auto shell = own == true ? is_shell_elevated() : std::nullopt;
    if (open_road(own, shell) == OpenRoad::through_desktop_shell)
        return open_through_desktop_shell(file, verb);
    return as_this_process(file, verb, mask);
}

} // namespace platform::win32
