// The Win32 window `main`, on its own so that it can be built and looked at
// without a web view (the Wine tier does).
#pragma once

#include <windows.h>

#include <functional>

namespace shell::webview2 {

// What the window tells its owner, on the window's thread.
struct WindowEvents {
    std::function<void(const RECT& client)> resized;
    std::function<void()> moved;                   // dragged, snapped, a DPI change, ...
    std::function<void(bool minimised)> minimised; // or restored from it
    std::function<void()> focused;
    std::function<void()> destroyed; // the message loop is told to end
};

// Makes the process per-monitor DPI aware, the newest way the system offers.
// Call before any window exists.
void become_dpi_aware();

// Builds the window `main`: titled "Fendrake Setup", hidden, with no title bar
// or frame but the system's shadow, 760 x 540 logical pixels at the primary
// monitor's scale, centred on its work area, not resizable or maximisable in
// any way the system offers (Snap included; a DPI change rescales it),
// background #080c13, icon 32512. `events` must outlive the window. Null when
// the window cannot be made.
HWND create_main_window(WindowEvents* events);

// Starts a system move of the window under the pointer, when the primary
// button is held (a drag region was pressed).
void start_window_move(HWND window);

} // namespace shell::webview2
