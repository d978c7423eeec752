// Uses a prefix's desktop for as long as the prefix lives:
//   desktop_user.exe
// Wine closes a desktop a moment after the last process that used it, other
// than the desktop process itself, has gone; the next window call then starts
// a new desktop process, which inherits that caller's standard error and
// holds it for good. Started by make_prefix.sh with no handles of the tests,
// and ended with the prefix's server.
#include <windows.h>

int wmain() {
    if (GetDesktopWindow() == nullptr)
        return 1;
    // A window of this process on the desktop, so that it counts as a user.
    const HWND window = CreateWindowExW(0, L"STATIC", L"desktop user", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                        nullptr, nullptr, nullptr);
    if (window == nullptr)
        return 1;
    for (;;)
        Sleep(INFINITE);
}
