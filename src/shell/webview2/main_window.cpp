// The borderless window keeps the system's drop shadow the usual way: it has
// a thick frame and a caption as far as the system is concerned, the frame of
// the desktop compositor is extended one pixel into it, and WM_NCCALCSIZE
// hands the whole window to the client area, so no title bar or border is
// drawn. Everything that would resize or maximise through that frame is
// turned away here, and since the system's own resizes (Snap, a restore)
// do not all pass through a system command, the size itself is held fixed.
#include "shell/webview2/main_window.h"

#include "platform/win32/system_library.h"
#include "shell/window_config.h"

#include <dwmapi.h>

#include <string>

namespace shell::webview2 {
namespace {

constexpr wchar_t class_name[] = L"FendrakeSetupMain";
constexpr int icon_resource = 32512;
constexpr DWORD window_style = WS_POPUP | WS_THICKFRAME | WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX;

using platform::win32::system_function;

// The scale of the one window `main` of the process, for its fixed size.
UINT window_dpi = 96;

SIZE fixed_size() {
    return {MulDiv(window_config::width, int(window_dpi), 96),
            MulDiv(window_config::height, int(window_dpi), 96)};
}

UINT monitor_dpi(HMONITOR monitor) {
    using GetDpiForMonitor = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
    if (auto get = system_function<GetDpiForMonitor>(L"shcore.dll", "GetDpiForMonitor")) {
        UINT x = 0, y = 0;
        if (SUCCEEDED(get(monitor, 0 /* effective DPI */, &x, &y)) && x)
            return x;
    }
    HDC screen = GetDC(nullptr);
    const int dpi = screen ? GetDeviceCaps(screen, LOGPIXELSX) : 0;
    if (screen)
        ReleaseDC(nullptr, screen);
    return dpi > 0 ? UINT(dpi) : 96;
}

HICON load_icon(int metric_x, int metric_y, int fallback) {
    const int width = GetSystemMetrics(metric_x) > 0 ? GetSystemMetrics(metric_x) : fallback;
    const int height = GetSystemMetrics(metric_y) > 0 ? GetSystemMetrics(metric_y) : fallback;
    return static_cast<HICON>(LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon_resource),
                                         IMAGE_ICON, width, height, LR_DEFAULTCOLOR));
}

WindowEvents* events_of(HWND window) {
    return reinterpret_cast<WindowEvents*>(GetWindowLongPtrW(window, GWLP_USERDATA));
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    WindowEvents* events = events_of(window);
    switch (message) {
    case WM_NCCREATE: {
        const auto* create = reinterpret_cast<const CREATESTRUCTW*>(lparam);
        SetWindowLongPtrW(window, GWLP_USERDATA,
                          reinterpret_cast<LONG_PTR>(create->lpCreateParams));
        break;
    }
    case WM_NCCALCSIZE:
        if (wparam)
            return 0; // the client area is the whole window
        break;
    case WM_NCACTIVATE:
        // Without composition the system would paint a title bar here.
        return DefWindowProcW(window, message, wparam, -1);
    case WM_NCHITTEST:
        return HTCLIENT; // no edge resizes, no caption of the system's
    case WM_NCLBUTTONDBLCLK:
        if (wparam == HTCAPTION)
            return 0; // a double press on a drag region changes nothing
        break;
    case WM_SYSCOMMAND:
        switch (wparam & 0xFFF0) {
        case SC_MAXIMIZE:
        case SC_SIZE:
            return 0;
        }
        break;
    case WM_GETMINMAXINFO: {
        auto* limits = reinterpret_cast<MINMAXINFO*>(lparam);
        const SIZE size = fixed_size();
        limits->ptMinTrackSize = limits->ptMaxTrackSize = POINT{size.cx, size.cy};
        return 0;
    }
    case WM_WINDOWPOSCHANGING: {
        // A minimised window has the system's size; any other has this one.
        auto* position = reinterpret_cast<WINDOWPOS*>(lparam);
        if (!(position->flags & SWP_NOSIZE) && !IsIconic(window)) {
            const SIZE size = fixed_size();
            position->cx = size.cx;
            position->cy = size.cy;
        }
        break;
    }
    case WM_SIZE:
        if (events && events->minimised)
            events->minimised(wparam == SIZE_MINIMIZED);
        if (events && events->resized && wparam != SIZE_MINIMIZED) {
            RECT client{};
            GetClientRect(window, &client);
            events->resized(client);
        }
        break;
    case WM_MOVE:
        if (events && events->moved)
            events->moved();
        break;
    case WM_SETFOCUS:
        if (events && events->focused)
            events->focused();
        break;
    case WM_DPICHANGED: {
        window_dpi = LOWORD(wparam);
        const auto* suggested = reinterpret_cast<const RECT*>(lparam);
        SetWindowPos(window, nullptr, suggested->left, suggested->top,
                     suggested->right - suggested->left, suggested->bottom - suggested->top,
                     SWP_NOZORDER | SWP_NOACTIVATE);
        return 0;
    }
    case WM_QUERYENDSESSION:
        // The session ends, or Restart Manager closes the program (a runtime
        // being updated or removed): the program agrees, as to a close.
        return TRUE;
    case WM_ENDSESSION:
        // The process may be ended as soon as this returns: the window, and
        // with it the web view, ends now, as a close ends it.
        if (wparam)
            DestroyWindow(window);
        return 0;
    case WM_DESTROY:
        if (events && events->destroyed)
            events->destroyed();
        PostQuitMessage(0);
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

void become_dpi_aware() {
    using SetContext = BOOL(WINAPI*)(HANDLE);
    using SetAwareness = HRESULT(WINAPI*)(int);
    const auto per_monitor_v2 = reinterpret_cast<HANDLE>(static_cast<LONG_PTR>(-4));
    if (auto set = system_function<SetContext>(L"user32.dll", "SetProcessDpiAwarenessContext"))
        if (set(per_monitor_v2))
            return;
    if (auto set = system_function<SetAwareness>(L"shcore.dll", "SetProcessDpiAwareness"))
        if (SUCCEEDED(set(2 /* per monitor */)))
            return;
    SetProcessDPIAware();
}

HWND create_main_window(WindowEvents* events) {
    const HINSTANCE instance = GetModuleHandleW(nullptr);
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = window_procedure;
    window_class.hInstance = instance;
    window_class.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512) /* IDC_ARROW */);
    // The page's colour from the first frame, before the web view draws.
    window_class.hbrBackground =
        CreateSolidBrush(RGB(window_config::background_red, window_config::background_green,
                             window_config::background_blue));
    window_class.hIcon = load_icon(SM_CXICON, SM_CYICON, 32);
    window_class.hIconSm = load_icon(SM_CXSMICON, SM_CYSMICON, 16);
    window_class.lpszClassName = class_name;
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return nullptr;

    const HMONITOR monitor = MonitorFromPoint(POINT{0, 0}, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info{};
    info.cbSize = sizeof info;
    if (!GetMonitorInfoW(monitor, &info))
        return nullptr;
    window_dpi = monitor_dpi(monitor);
    const auto [width, height] = fixed_size();
    const RECT& work = info.rcWork;
    const int x = work.left + (work.right - work.left - width) / 2;
    const int y = work.top + (work.bottom - work.top - height) / 2;

    const std::wstring title(window_config::title.begin(), window_config::title.end());
    HWND window = CreateWindowExW(0, class_name, title.c_str(), window_style, x, y, width, height,
                                  nullptr, nullptr, instance, events);
    if (!window)
        return nullptr;
    const MARGINS shadow{0, 0, 1, 0};
    using ExtendFrame = decltype(&DwmExtendFrameIntoClientArea);
    if (auto extend = system_function<ExtendFrame>(L"dwmapi.dll", "DwmExtendFrameIntoClientArea"))
        extend(window, &shadow); // no compositor, no shadow: fine
    // Apply the WM_NCCALCSIZE answer to the window as created.
    SetWindowPos(window, nullptr, 0, 0, 0, 0,
                 SWP_FRAMECHANGED | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    SendMessageW(window, WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(window_class.hIcon));
    SendMessageW(window, WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(window_class.hIconSm));
    return window;
}

void start_window_move(HWND window) {
    const int primary = GetSystemMetrics(SM_SWAPBUTTON) ? VK_RBUTTON : VK_LBUTTON;
    if (!IsWindowVisible(window) || !(GetAsyncKeyState(primary) & 0x8000))
        return;
    POINT at{};
    GetCursorPos(&at);
    // The press happened in the web view's own window: let go of it and let
    // the system move this window as if its caption had been pressed.
    ReleaseCapture();
    PostMessageW(window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(at.x, at.y));
}

} // namespace shell::webview2
