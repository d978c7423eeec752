// A message-only window on the window's thread: posting to it from any
// thread makes that thread run the work dispatched so far.
#include "shell/core.h"
#include "shell/webview2/parts.h"

#include <atomic>

namespace shell {
namespace {

constexpr UINT run_work = WM_APP + 1;
std::atomic<HWND> dispatch_window{nullptr};

LRESULT CALLBACK dispatch_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_work) {
        core::run_dispatched();
        return 0;
    }
    return DefWindowProcW(window, message, wparam, lparam);
}

} // namespace

namespace core {
void wake_window_thread() {
    if (HWND window = dispatch_window.load())
        PostMessageW(window, run_work, 0, 0);
}
} // namespace core

namespace webview2 {
bool create_dispatch_window() {
    WNDCLASSEXW window_class{};
    window_class.cbSize = sizeof window_class;
    window_class.lpfnWndProc = dispatch_procedure;
    window_class.hInstance = GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"FendrakeSetupDispatch";
    if (!RegisterClassExW(&window_class) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS)
        return false;
    HWND window = CreateWindowExW(0, window_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                  nullptr, window_class.hInstance, nullptr);
    if (!window)
        return false;
    dispatch_window = window;
    // Work dispatched before this window existed has had no wake-up.
    PostMessageW(window, run_work, 0, 0);
    return true;
}
} // namespace webview2

} // namespace shell
