// A double of the WebView2 runtime for the Windows test build: the COM objects
// the backend uses (environment, controller, web view, settings, requests and
// responses, event arguments), raising their events as the runtime does:
// later, from the window thread's queue, never inside the call that caused
// them. It logs every call in order, counts references, and ends the test
// at once when the backend does what the runtime does not support: inside one
// of its handlers (closing the controller, a nested message loop, a modal
// dialog, ShellExecuteExW with SEE_MASK_NOASYNC, destroying a window), a call
// from another thread, an environment asked for outside a single-threaded
// apartment, a navigation before the shell's script, the request filter and
// its handler are in place. Broken rules that can wait are listed as problems:
// a parent window moved without NotifyParentWindowPositionChanged, a first
// show without the controller re-asserted and its visibility toggled once,
// the controller hidden while the page loads, a steering WEBVIEW2_* variable
// set when the runtime reads it, the web view still open when WM_ENDSESSION
// returns, a controller asked for on a window that is gone or never closed,
// the run's folder removed while a browser process still uses its data. The
// task dialog the program shows is recorded, not shown. A
// watchdog ends the case when run has not returned in time, hidden or not.
// No WebView2 types here: the cases see plain text.
#pragma once

#include <windows.h>

#include <chrono>
#include <string>
#include <vector>

namespace runtime_double {

// What the page does once it has loaded, one step at a time, each raised as
// its own event after the one before has returned.
struct Step {
    enum Kind {
        message,          // a web message `text` from `source` (the page's address if empty)
        json_message,     // a message that is not a string (TryGetWebMessageAsString fails)
        request,          // the page asks for the address `text`
        navigate,         // the page navigates to `text`
        new_window,       // the page asks for a new window at `text`; `source` "script"
                          // when no person asked for it (IsUserInitiated false)
        process_fails,    // ProcessFailed of the kind `text`: "browser", "render",
                          // "unresponsive", "frame", "gpu", "utility", "sandbox", or
                          // "unreadable" (get_ProcessFailedKind fails); "unresponsive"
                          // only once a key has been pressed in the shown page (the
                          // runtime reports a renderer unresponsive to input)
        completes,        // NavigationCompleted of the first navigation, successful
                          // (without this step it comes before the first step)
        wait_for,         // until a script run in the page contains `text`
        expect_shown,     // the window is visible (text "yes") or not ("no")
        move,             // the window is moved (SetWindowPos), as a drag or a DPI change moves it
        snap,             // the system resizes the window (Snap)
        minimise_restore, // minimised, then restored
        tab_out,          // Tab ("next") or Shift+Tab ("previous") past the page's end
        focus_first,      // minimised, focused while minimised, then restored without
                          // activation: WM_SETFOCUS comes before SIZE_RESTORED
        reload,           // F5: a reload, unless the browser's accelerator keys are off
        drop_file,        // a file dropped on the page: opened, unless external drops are off
        press_key,        // a key pressed in the page, which it ignores
        window_close,     // the page's script runs window.close()
        end_session,      // WM_QUERYENDSESSION, then WM_ENDSESSION (Restart Manager)
    } kind;
    std::string text;
    std::string source;
    Step(Kind kind, std::string text = {}, std::string source = {})
        : kind(kind), text(std::move(text)), source(std::move(source)) {}
};

enum class Failure {
    none,
    environment,              // environment creation answers `Setup::environment_answer`
    controller,               // every controller creation fails (E_FAIL)
    controller_once,          // the first fails (a runtime update removed its version);
                              // its browser exits only after the second controller is made
    controller_invalid_state, // HRESULT_FROM_WIN32(ERROR_INVALID_STATE)
    script,
    navigation,           // the first navigation completes without success
    navigation_cancelled, // ... cancelled: superseded before it completed
    response_with_body,   // CreateWebResourceResponse fails when given a body
    registration,         // the registration named in Setup::refused answers a failure
};

// A step of the start at which the window is closed (WM_CLOSE, as Windows or
// Restart Manager closes it) or the session ends, while the backend waits for
// that step's answer: the environment, the controller, the shell's script, the
// first navigation's start, its load; `show`: the page has loaded and not yet
// asked to be shown.
enum class Stage { none, environment, controller, script, navigation, load, show };

struct Setup {
    Failure failure = Failure::none;
    bool controller_options = true; // a runtime new enough for controller options
    bool source_kinds = true;       // ... and for the request-source-kinds filter
    bool browser_lingers = false;   // the browser process never exits
    bool settings3 = true;          // settings beyond the first two (Settings3 to Settings6)
    Stage interrupted_at = Stage::none;
    bool session_ends = false; // the interruption is the session's end, not WM_CLOSE
    // Failure::environment: the answer, and whether it comes from
    // CreateCoreWebView2EnvironmentWithOptions itself or its completion handler.
    HRESULT environment_answer = E_FAIL;
    bool environment_answers_at_once = false;
    // Set in the process before run (name, value), as inherited from a parent.
    std::vector<std::pair<std::string, std::string>> inherited;
    std::string refused; // a logged call name, e.g. "view.add_ProcessFailed"
    std::vector<Step> page;
};

struct Served {
    std::string address;
    int status;
    std::string reason, headers, body;
};

struct Record {
    std::vector<std::string> calls;    // every call into the runtime, in order
    std::vector<std::string> scripts;  // ExecuteScript texts, in order
    std::vector<Served> served;        // answers to caught requests
    std::vector<std::string> passed;   // requests the filter did not catch
    std::vector<std::string> opened;   // addresses handed to ShellExecuteExW
    std::vector<std::string> problems; // broken rules found after the fact
    std::vector<std::string> dialogs;  // task dialogs shown: "title: content"
    bool shown = false;                // the main window was ever made visible
    std::chrono::steady_clock::duration to_show{};
    int calls_before_navigate = -1;
    int discarded = 0;                  // discard_loader calls
    bool size_kept = true;              // the window's size survived snap and restore
    bool hidden_while_minimised = true; // the controller was invisible while minimised
};

// Installs the checks and the page of one case; call before shell::run.
void begin(Setup setup);
// After shell::run: reference counts and what happened.
const Record& finish();

// For the loader seam: the two functions of the loader DLL.
void* available_version_function();
void* create_environment_function();
void loader_discarded();

} // namespace runtime_double
