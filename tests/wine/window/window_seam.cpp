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

int wmain() {
    shell::webview2::WindowEvents events;
    events.destroyed = [] {};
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

    ShowWindow(window, SW_SHOW);
    UpdateWindow(window);
    fact("shown", IsWindowVisible(window));
    std::fflush(stdout);

    SetTimer(window, 1, 20000, [](HWND w, UINT, UINT_PTR, DWORD) { DestroyWindow(w); });
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0)
        DispatchMessageW(&message);
    return 0;
}
