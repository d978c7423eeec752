// The web-view shell as the windowed mode and the page bridge see it: one
// window, `main`, built from a fixed configuration, showing the setup page
// from the asset table, with a command bridge and an event channel to the
// page. Which backend draws the window (WebKitGTK, WebView2) is chosen by the
// build; nothing here names one.
#pragma once

#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace shell {

// A command's answer to the page: the JSON text of its result, or its error
// string (one sentence, sent to the page as a JSON string).
using Answer = std::expected<std::string, std::string>;

// Sends the named event with a JSON payload to the page. Safe to call from any
// thread; events reach the page in the order of the calls. An event sent after
// the window has gone is dropped.
void emit(std::string_view event, std::string json_payload);

// Runs a function on the window's thread, after everything dispatched before
// it. Safe to call from any thread; dropped once the window has gone.
void dispatch(std::function<void()> work);

// What the window's taskbar button shows of an install.
enum class TaskbarProgress {
    none,   // no progress shown
    normal, // a running install at `percent`
    error,  // a failed install, at the last percentage
};

// Shows an install's state on the window's taskbar button where the desktop
// has such a thing (Windows); elsewhere it does nothing. Safe to call from any
// thread; the calls reach the button in order. Dropped once the window has gone.
void show_taskbar_progress(TaskbarProgress state, int percent);

// Where a command's handler runs.
enum class Runs {
    window_thread, // inside the call, holding the window's thread
    worker,        // as a task on a worker thread of its own
};

struct Command {
    std::string name;
    Runs runs;
    std::function<Answer()> handler;
    // What the page gets when a worker task ends without an answer (its
    // thread could not start, or the work was cut short).
    Answer if_cancelled;
};

// Builds the window `main` hidden, starts loading the page, and runs the
// event loop on the calling thread until the window closes. Returns nothing
// then; an error when the window or its web view cannot be made. Call once,
// from the main thread. Worker tasks still running when the window closes are
// abandoned, not waited for.
std::expected<void, std::string> run(std::vector<Command> commands);

} // namespace shell
