// What the two backends share at run time: the command table, the reading and
// answering of page messages, the event channel and the queue onto the
// window's thread. A backend builds the window, then hands this part a
// `Window` of the few things only it can do.
#pragma once

#include "shell/shell.h"

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell::core {

// The backend's side, called on the window's thread only.
struct Window {
    std::function<void(const std::string& script)> run_script;
    std::function<void()> show;
    std::function<void()> focus;
    std::function<void()> minimise;
    std::function<void()> close;
    std::function<void()> start_drag;
    // The address has passed check_address; the backend parses it as an
    // address and hands it to the desktop's default handler.
    std::function<std::expected<void, std::string>(const std::string& address)> open_address;
};

// The window exists: page messages and dispatched work reach it from now on.
void attach(Window window, std::vector<Command> commands);

// The window has gone: dispatched work and events are dropped from now on.
void detach();

// One message from the page, on the window's thread.
void receive(std::string_view text);

// A link or script of the page asked for a new window at `address`. No
// window is ever opened: an address the opener allows (check_address) goes
// to the backend's open_address from the window's queue, as if the page had
// asked for it, and any other is dropped. The backend calls this from its
// handler, which returns at once.
void open_new_window_address(std::string_view address);

// Runs the work dispatched so far, in order; the backend calls it on the
// window's thread after `wake_window_thread`.
void run_dispatched();

// Implemented by the backend: makes the window's thread call
// run_dispatched() soon. Safe from any thread.
void wake_window_thread();

} // namespace shell::core
