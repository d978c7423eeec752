// The Windows demo product, built as "Fendrake Tweaks.exe": a small window
// and a tray icon whose menu has Quit. It quits within a second of
// %APPDATA%\Fendrake Tweaks\quit-for-update appearing, and consumes that
// file as it goes, so that its next start is not cut short by it.
//
// Closing the window hides it; a click on the tray icon shows it again.
//
// Knobs (environment variables), for the tests that drive it:
//   FENDRAKE_DEMO_NEVER_QUIT=1      ignore the quit signal
//   FENDRAKE_DEMO_QUIT_DELAY_MS     linger this long after seeing the signal
//   FENDRAKE_DEMO_EXIT_AFTER_MS     exit 0 by itself after this long
//   FENDRAKE_DEMO_LOG               file to which "started <pid>" and
//                                   "quit <pid>" are appended
#include <windows.h>

#include <shellapi.h>

#include <cwchar>
#include <optional>
#include <string>

#ifndef FENDRAKE_DEMO_VERSION
#error "FENDRAKE_DEMO_VERSION is set by the build"
#endif

namespace {

constexpr wchar_t window_class[] = L"FendrakeTweaksDemo";
constexpr UINT tray_message = WM_APP + 1;
constexpr UINT_PTR watch_timer = 1;
constexpr UINT watch_interval_ms = 200;
constexpr UINT quit_command = 1;
constexpr int icon_resource = 1;

struct State {
    std::wstring signal;
    bool never_quit = false;
    DWORD quit_delay_ms = 0;
    std::optional<ULONGLONG> exit_at;
    NOTIFYICONDATAW tray{};
    UINT taskbar_created = 0;
};
State state;

std::optional<std::wstring> knob(const wchar_t* name) {
    const DWORD size = GetEnvironmentVariableW(name, nullptr, 0);
    if (size == 0)
        return std::nullopt;
    std::wstring value(size, L'\0');
    const DWORD length = GetEnvironmentVariableW(name, value.data(), size);
    value.resize(length < size ? length : 0);
    return value;
}

std::optional<DWORD> number_knob(const wchar_t* name) {
    const auto text = knob(name);
    if (!text || text->empty())
        return std::nullopt;
    wchar_t* end = nullptr;
    const unsigned long value = std::wcstoul(text->c_str(), &end, 10);
    if (*end != L'\0')
        return std::nullopt;
    return static_cast<DWORD>(value);
}

// One line appended in a single write, so that two products logging to the
// same file do not interleave.
void log_line(const char* what) {
    const auto path = knob(L"FENDRAKE_DEMO_LOG");
    if (!path || path->empty())
        return;
    const HANDLE file = CreateFileW(path->c_str(), FILE_APPEND_DATA,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return;
    const std::string line = std::string(what) + " " + std::to_string(GetCurrentProcessId()) + "\n";
    DWORD written = 0;
    WriteFile(file, line.data(), static_cast<DWORD>(line.size()), &written, nullptr);
    CloseHandle(file);
}

std::wstring quit_signal_path() {
    const auto app_data = knob(L"APPDATA");
    const std::wstring folder =
        app_data ? *app_data + L"\\Fendrake Tweaks" : std::wstring(L"Fendrake Tweaks");
    return folder + L"\\quit-for-update";
}

bool exists(const std::wstring& path) {
    return GetFileAttributesW(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

void add_tray_icon(HWND window) {
    state.tray.cbSize = sizeof(state.tray);
    state.tray.hWnd = window;
    state.tray.uID = 1;
    state.tray.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    state.tray.uCallbackMessage = tray_message;
    state.tray.hIcon = static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(icon_resource), IMAGE_ICON,
                   GetSystemMetrics(SM_CXSMICON), GetSystemMetrics(SM_CYSMICON), 0));
    wcsncpy(state.tray.szTip, L"Fendrake Tweaks", ARRAYSIZE(state.tray.szTip) - 1);
    Shell_NotifyIconW(NIM_ADD, &state.tray);
}

void show_tray_menu(HWND window) {
    const HMENU menu = CreatePopupMenu();
    AppendMenuW(menu, MF_STRING, quit_command, L"Quit");
    POINT at{};
    GetCursorPos(&at);
    // Without this the menu stays open when the user clicks elsewhere.
    SetForegroundWindow(window);
    TrackPopupMenu(menu, TPM_RIGHTBUTTON, at.x, at.y, 0, window, nullptr);
    PostMessageW(window, WM_NULL, 0, 0);
    DestroyMenu(menu);
}

void check_for_quit(HWND window) {
    if (state.exit_at && GetTickCount64() >= *state.exit_at) {
        DestroyWindow(window);
        return;
    }
    if (state.never_quit || !exists(state.signal))
        return;
    KillTimer(window, watch_timer);
    Sleep(state.quit_delay_ms);
    DeleteFileW(state.signal.c_str());
    DestroyWindow(window);
}

void paint(HWND window) {
    PAINTSTRUCT paint{};
    const HDC dc = BeginPaint(window, &paint);
    RECT area{};
    GetClientRect(window, &area);
    InflateRect(&area, -16, -16);
    const std::wstring text = L"Fendrake Tweaks " FENDRAKE_DEMO_VERSION L" (demo product) is "
                              L"running.\n\nIt quits when the setup asks it to, or from Quit "
                              L"in its tray icon's menu.";
    SetBkMode(dc, TRANSPARENT);
    DrawTextW(dc, text.c_str(), -1, &area, DT_WORDBREAK);
    EndPaint(window, &paint);
}

LRESULT CALLBACK window_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    switch (message) {
    case WM_TIMER:
        check_for_quit(window);
        return 0;
    case tray_message:
        if (LOWORD(lparam) == WM_RBUTTONUP || LOWORD(lparam) == WM_CONTEXTMENU)
            show_tray_menu(window);
        else if (LOWORD(lparam) == WM_LBUTTONUP)
            ShowWindow(window, SW_SHOWNORMAL), SetForegroundWindow(window);
        return 0;
    case WM_COMMAND:
        if (LOWORD(wparam) == quit_command)
            DestroyWindow(window);
        return 0;
    case WM_PAINT:
        paint(window);
        return 0;
    case WM_CLOSE:
        ShowWindow(window, SW_HIDE); // the tray icon's Quit ends the program
        return 0;
    case WM_DESTROY:
        if (state.tray.cbSize != 0)
            Shell_NotifyIconW(NIM_DELETE, &state.tray);
        PostQuitMessage(0);
        return 0;
    default:
        // The shell restarted: its new taskbar knows nothing of our icon.
        if (message == state.taskbar_created && state.taskbar_created != 0) {
            Shell_NotifyIconW(NIM_ADD, &state.tray);
            return 0;
        }
        return DefWindowProcW(window, message, wparam, lparam);
    }
}

} // namespace

int WINAPI wWinMain(HINSTANCE instance, HINSTANCE, PWSTR, int show) {
    state.signal = quit_signal_path();
    state.never_quit = knob(L"FENDRAKE_DEMO_NEVER_QUIT") == L"1";
    state.quit_delay_ms = number_knob(L"FENDRAKE_DEMO_QUIT_DELAY_MS").value_or(0);
    if (const auto after = number_knob(L"FENDRAKE_DEMO_EXIT_AFTER_MS"))
        state.exit_at = GetTickCount64() + *after;
    // A signal left from an earlier update is not meant for this run.
    DeleteFileW(state.signal.c_str());
    log_line("started");

    WNDCLASSEXW cls{};
    cls.cbSize = sizeof(cls);
    cls.lpfnWndProc = window_procedure;
    cls.hInstance = instance;
    cls.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(icon_resource));
    cls.hCursor = LoadCursorW(nullptr, MAKEINTRESOURCEW(32512)); // IDC_ARROW
    cls.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
    cls.lpszClassName = window_class;
    if (!RegisterClassExW(&cls))
        return 1;
    state.taskbar_created = RegisterWindowMessageW(L"TaskbarCreated");
    HWND window = CreateWindowExW(0, window_class, L"Fendrake Tweaks",
                                  WS_OVERLAPPEDWINDOW & ~WS_MAXIMIZEBOX, CW_USEDEFAULT,
                                  CW_USEDEFAULT, 420, 180, nullptr, nullptr, instance, nullptr);
    if (window) {
        add_tray_icon(window);
        ShowWindow(window, show);
    } else {
        // No desktop to draw on (a service session, Wine without a display):
        // keep running unseen, still listening for the quit signal.
        window = CreateWindowExW(0, window_class, L"Fendrake Tweaks", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                 nullptr, instance, nullptr);
        if (!window)
            return 1;
    }
    SetTimer(window, watch_timer, watch_interval_ms, nullptr);

    MSG message{};
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    log_line("quit");
    return 0;
}
