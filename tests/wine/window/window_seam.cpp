// Builds the window `main` alone, without a web view, and reports what it
// is: one "name value" line per fact, for window_seam.sh to check. Then shows
// the window, so that the script can look at it from the X side, and waits
// until that window is closed or the time runs out.
#include "shell/webview2/main_window.h"

#include <cstdio>

namespace {

void fact(const char* name, long value) {
    std::printf("%s %ld\n", name, value);
}

// The width of an icon's image in pixels, or 0.
long icon_width(HICON icon) {
    ICONINFO info{};
    if (!icon || !GetIconInfo(icon, &info))
        return 0;
    BITMAP bitmap{};
    GetObjectW(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof bitmap, &bitmap);
    if (info.hbmColor)
        DeleteObject(info.hbmColor);
    DeleteObject(info.hbmMask);
    return bitmap.bmWidth;
}

} // namespace

long size_of(HWND window) {
    RECT r{};
    GetWindowRect(window, &r);
    return (r.right - r.left) * 10000 + (r.bottom - r.top);
}

int wmain() {
    shell::webview2::WindowEvents events;
    events.destroyed = [] {};
    static int moves = 0, minimised = 0, restored = 0;
    events.moved = [] { ++moves; };
    events.minimised = [](bool now) { ++(now ? minimised : restored); };
    shell::webview2::become_dpi_aware();
    HWND window = shell::webview2::create_main_window(&events);
    if (!window) {
        std::printf("created 0\n");
        return 1;
    }
    fact("created", 1);
    fact("visible_at_creation", IsWindowVisible(window));

    RECT outer{}, client{}, work{};
    GetWindowRect(window, &outer);
    GetClientRect(window, &client);
    SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
    fact("outer_width", outer.right - outer.left);
    fact("outer_height", outer.bottom - outer.top);
    fact("client_width", client.right);
    fact("client_height", client.bottom);
    // Twice the margin on each side: equal margins mean centred.
    fact("left_margin_x2", 2 * (outer.left - work.left));
    fact("right_margin_x2", 2 * (work.right - outer.right));
    fact("top_margin_x2", 2 * (outer.top - work.top));
    fact("bottom_margin_x2", 2 * (work.bottom - outer.bottom));

    const LONG style = GetWindowLongW(window, GWL_STYLE);
    fact("maximise_box", (style & WS_MAXIMIZEBOX) != 0);
    fact("minimise_box", (style & WS_MINIMIZEBOX) != 0);
    fact("edge_hit", SendMessageW(window, WM_NCHITTEST, 0, MAKELPARAM(outer.left, outer.top)));

    wchar_t title[64] = {};
    GetWindowTextW(window, title, 64);
    std::printf("title %ls\n", title);

    const int expected_icon = GetSystemMetrics(SM_CXICON) > 0 ? GetSystemMetrics(SM_CXICON) : 32;
    fact("icon_width",
         icon_width(reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, ICON_BIG, 0))));
    fact("expected_icon_width", expected_icon);

    LOGBRUSH brush{};
    GetObjectW(reinterpret_cast<HBRUSH>(GetClassLongPtrW(window, GCLP_HBRBACKGROUND)), sizeof brush,
               &brush);
    std::printf("background %02x%02x%02x\n", GetRValue(brush.lbColor), GetGValue(brush.lbColor),
                GetBValue(brush.lbColor));

    // Every way to maximise that reaches the window leaves it as it is.
    SendMessageW(window, WM_SYSCOMMAND, SC_MAXIMIZE, 0);
    SendMessageW(window, WM_NCLBUTTONDBLCLK, HTCAPTION,
                 MAKELPARAM(outer.left + 10, outer.top + 10));
    fact("maximised", IsZoomed(window));
    RECT after{};
    GetWindowRect(window, &after);
    fact("same_size_after_maximise", after.right - after.left == outer.right - outer.left &&
                                         after.bottom - after.top == outer.bottom - outer.top);

    // The system resizes without a system command too (Snap): the size holds,
    // and the move is reported.
    const long size = size_of(window);
    const int moves_before = moves;
    SetWindowPos(window, nullptr, 0, 0, 380, 900, SWP_NOZORDER | SWP_NOACTIVATE);
    fact("same_size_after_snap", size_of(window) == size);
    fact("move_reported", moves > moves_before);

    // A DPI change rescales it (120 DPI: 950 x 675), and back again.
    const auto dpi_change = [&](int dpi) {
        RECT suggested{outer.left, outer.top, outer.left + MulDiv(760, dpi, 96),
                       outer.top + MulDiv(540, dpi, 96)};
        SendMessageW(window, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                     reinterpret_cast<LPARAM>(&suggested));
        return size_of(window) ==
               (suggested.right - suggested.left) * 10000 + (suggested.bottom - suggested.top);
    };
    const int dpi = outer.right - outer.left == 760 ? 96 : 144;
    fact("follows_dpi_change", dpi_change(120));
    fact("follows_dpi_change_back", dpi_change(dpi));
    SetWindowPos(window, nullptr, outer.left, outer.top, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    // Minimised and restored: the same size again, both reported.
    ShowWindow(window, SW_MINIMIZE);
    ShowWindow(window, SW_RESTORE);
    fact("same_size_after_restore", size_of(window) == size);
    fact("minimise_reported", minimised > 0 && restored > 0);
    fact("shown", IsWindowVisible(window));
    std::fflush(stdout);

    SetTimer(window, 1, 20000, [](HWND w, UINT, UINT_PTR, DWORD) { DestroyWindow(w); });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
