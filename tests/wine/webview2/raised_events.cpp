// The events the runtime double raises, as the runtime does: later, from the
// window thread's queue, never inside the call that caused them; and the
// page's steps of a case, one event each.
#include "double_parts.h"

#include <algorithm>

namespace runtime_double {
namespace {

// Reads from the stream's present position, without seeking to the start. A null stream, an answer
// without a body, gives an empty string.
std::string read_all(IStream* stream) {
    std::string out;
    if (!stream)
        return out;
    char buffer[4096];
    ULONG got = 0;
    // At the end Read may still succeed, so it is the count of zero that ends the loop: 5000 bytes
    // can come as 4096, then 904, then 0. A failed Read ends it too, keeping what was read.
    while (SUCCEEDED(stream->lpVtbl->Read(stream, buffer, sizeof buffer, &got)) && got)
        out.append(buffer, got);
    return out;
}

// Matches the whole text, with '*' for any run of characters, slashes and the empty run included.
// Other characters, '?' among them, match themselves, and case counts.
bool wildcard(const wchar_t* pattern, const wchar_t* text) {
    if (!*pattern)
        return !*text;
    // First the star stands for nothing, then it takes one character and stays in the pattern. For
    // "a*c" and "abc": after the a, "c" fails against "bc", so the star takes the b, and "c" then
    // matches "c".
    if (*pattern == L'*')
        return wildcard(pattern + 1, text) || (*text && wildcard(pattern, text + 1));
    return *text && *pattern == *text && wildcard(pattern + 1, text + 1);
}
} // namespace

// The page (or the navigation) asks for an address: the filter decides
// whether the backend sees it, and a caught request must get an answer.
void request(const std::string& address) {
    const std::wstring w = wide(address);
    bool caught = false;
    // One matching filter is enough. With no filters registered nothing is caught, and the address
    // is recorded as passed.
    for (const auto& filter : runtime->filters)
        caught = caught || wildcard(filter.c_str(), w.c_str());
    if (!caught) {
        runtime->record.passed.push_back(address);
        return;
    }
    // Built at the first request and shared by later ones. It has to be static: each args object
    // keeps a pointer to the table, and those objects live on in runtime->objects after this
    // function returns.
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2WebResourceRequestedEventArgsVtbl>();
        t.get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                           ICoreWebView2WebResourceRequest** out) -> HRESULT {
            // The request goes out through hand, with a reference that is the backend's to
            // release.
            log("request args.get_Request");
            *out = hand(state_of<RequestArgsState>(self).request);
            return S_OK;
        };
        t.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                            ICoreWebView2WebResourceResponse* response) -> HRESULT {
            log("request args.put_Response");
            auto& state = state_of<RequestArgsState>(self);
            // A second put_Response replaces the first, whose reference is given back here.
            if (state.response)
                state.response->lpVtbl->Release(state.response);
            // The backend may let go of its response as soon as it has set it; this reference
            // keeps it until request has read the answer.
            response->lpVtbl->AddRef(response);
            state.response = response;
            return S_OK;
        };
        return t;
    }();
    // The args start with no reference held by the backend, so a handler that releases them
    // without an AddRef of its own is refused in release. The state pointer stays good after the
    // handlers because runtime->objects owns the object.
    auto [args, state] = make<ICoreWebView2WebResourceRequestedEventArgs, RequestArgsState>(
        &table, "request event args", {&IID_ICoreWebView2WebResourceRequestedEventArgs},
        RequestArgsState{make_request(address), nullptr});
    raise("WebResourceRequested", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2WebResourceRequestedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
    // raise returns when the handlers have, so the answer must have been set inside one of them.
    // GetDeferral is left an E_NOTIMPL slot: there is no answering later.
    if (!state->response) {
        runtime->record.problems.push_back("a caught request went on unanswered: " + address);
        return;
    }
    // Reads the response as one of the double's own objects. A backend that implemented the
    // interface itself would break this, since object_of expects the object's pointer in front of
    // the table.
    auto& answer = state_of<ResponseState>(state->response);
    runtime->record.served.push_back(
        {address, answer.status, answer.reason, answer.headers, read_all(answer.body)});
    // The body is let go of once it has been read, and cleared so that it is not released twice.
    // The same response given to a second request would therefore be recorded with an empty body.
    if (answer.body)
        answer.body->lpVtbl->Release(answer.body);
    answer.body = nullptr;
    // Gives back the reference put_Response took.
    state->response->lpVtbl->Release(state->response);
    state->response = nullptr;
}
// --- Navigation, messages, new windows, process failure ---------------------

struct NavigationState {
    // What get_Uri hands out, as a new copy at each call.
    std::string address;
    // Stays FALSE unless a handler calls put_Cancel, so a navigation nobody objects to goes ahead;
    // the last call decides.
    BOOL cancel = FALSE;
};

// Neither field has a default: whoever raises the event gives both the outcome and its status.
struct CompletedState {
    BOOL success;
    COREWEBVIEW2_WEB_ERROR_STATUS status;
};

// NavigationCompleted: the page has loaded (with body.onload), or has not.
void navigation_completed(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2NavigationCompletedEventArgsVtbl>();
        t.get_IsSuccess = [](ICoreWebView2NavigationCompletedEventArgs* self,
                             BOOL* out) -> HRESULT {
            log("completed args.get_IsSuccess");
            *out = state_of<CompletedState>(self).success;
            return S_OK;
        };
        t.get_WebErrorStatus = [](ICoreWebView2NavigationCompletedEventArgs* self,
                                  COREWEBVIEW2_WEB_ERROR_STATUS* out) -> HRESULT {
            log("completed args.get_WebErrorStatus");
            *out = state_of<CompletedState>(self).status;
            return S_OK;
        };
        // Every completion has the same id, so it cannot be used to tell navigations apart. The
        // call is not logged.
        t.get_NavigationId = [](ICoreWebView2NavigationCompletedEventArgs*,
                                UINT64* out) -> HRESULT {
            *out = 1;
            return S_OK;
        };
        return t;
    }();
    // Logged before the handlers run, so that the calls they make stand after the event that
    // caused them.
    log(std::string("(navigation completed) ") + (success ? "success" : "failure"));
    auto* args =
        make<ICoreWebView2NavigationCompletedEventArgs, CompletedState>(
            &table, "navigation completed args", {&IID_ICoreWebView2NavigationCompletedEventArgs},
            CompletedState{success, status})
            .first;
    raise("NavigationCompleted", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2NavigationCompletedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
}

// ContentLoading, then DOMContentLoaded, for a navigation that went ahead.
void content_loaded() {
    // No slot is filled for these two events: the handlers can hold and release the args, but
    // their getters answer E_NOTIMPL.
    static const auto loading = stub_table<ICoreWebView2ContentLoadingEventArgsVtbl>();
    static const auto loaded = stub_table<ICoreWebView2DOMContentLoadedEventArgsVtbl>();
    auto* loading_args =
        make<ICoreWebView2ContentLoadingEventArgs, NoState>(
            &loading, "content loading args", {&IID_ICoreWebView2ContentLoadingEventArgs})
            .first;
    raise("ContentLoading", loading_args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2ContentLoadingEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
    // Made and raised after the ContentLoading handlers have returned, which fixes the order of
    // the two events.
    auto* loaded_args =
        make<ICoreWebView2DOMContentLoadedEventArgs, NoState>(
            &loaded, "document loaded args", {&IID_ICoreWebView2DOMContentLoadedEventArgs})
            .first;
    raise("DOMContentLoaded", loaded_args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2DOMContentLoadedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view_face), args);
    });
}

namespace {
std::string without_fragment(const std::string& address) {
    // Without a '#' find gives npos, and substr then returns the whole address: "index.html#top"
    // and "index.html" both give "index.html".
    return address.substr(0, address.find('#'));
}
} // namespace

// Returns whether a load went ahead. After a true result NavigationCompleted is still to come and
// is not raised here; after a cancelled one it has been raised already.
bool navigation(const std::string& address) {
    // A fragment of the document loaded (a same-document navigation) starts
    // no navigation: no NavigationStarting, nothing loaded.
    if (address.find('#') != std::string::npos && !runtime->document.empty() &&
        without_fragment(address) == without_fragment(runtime->document)) {
        // The document keeps the address it was loaded with. An address without a '#' does not
        // come this way, even if it is the present one, so a reload is a full navigation.
        log("(same-document navigation) " + address);
        return false;
    }
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2NavigationStartingEventArgsVtbl>();
        t.get_Uri = [](ICoreWebView2NavigationStartingEventArgs* self, LPWSTR* uri) -> HRESULT {
            log("navigation args.get_Uri");
            *uri = allocated(state_of<NavigationState>(self).address);
            return S_OK;
        };
        t.put_Cancel = [](ICoreWebView2NavigationStartingEventArgs* self, BOOL cancel) -> HRESULT {
            log(std::string("navigation args.put_Cancel ") + (cancel ? "yes" : "no"));
            state_of<NavigationState>(self).cancel = cancel;
            return S_OK;
        };
        return t;
    }();
    auto [args, state] = make<ICoreWebView2NavigationStartingEventArgs, NavigationState>(
        &table, "navigation args", {&IID_ICoreWebView2NavigationStartingEventArgs},
        NavigationState{address});
    // The handlers run to their end inside this call, which is why the cancel flag can be read
    // straight after it.
    raise("NavigationStarting", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2NavigationStartingEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
    if (state->cancel) {
        log("(navigation cancelled) " + address);
        // A cancelled navigation completes too, without success.
        navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        return false;
    }
    log("(navigation allowed) " + address);
    // Set after the handlers have allowed the address: a cancelled navigation leaves the old
    // document, against which later fragments are compared.
    runtime->document = address;
    // The document itself passes through the filters like anything the page asks for.
    // ContentLoading and DOMContentLoaded follow whether or not it was caught and answered.
    request(address);
    content_loaded();
    return true;
}

struct MessageState {
    std::string source, text;
    // False for a message posted as JSON, which TryGetWebMessageAsString then declines.
    bool is_string;
};

// Without a buffer GetEnvironmentVariableW returns the size it would need, and zero if the
// variable is not set. The check comes before the handlers, since they may act on the message by
// starting something.
void web_message(const std::string& source, const std::string& text, bool is_string) {
    // From here on the page can start programs: none may inherit the colour.
    if (GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", nullptr, 0))
        runtime->record.problems.push_back("the background variable is set when the page speaks");
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2WebMessageReceivedEventArgsVtbl>();
        t.get_Source = [](ICoreWebView2WebMessageReceivedEventArgs* self, LPWSTR* out) -> HRESULT {
            log("message args.get_Source");
            *out = allocated(state_of<MessageState>(self).source);
            return S_OK;
        };
        t.get_WebMessageAsJson = [](ICoreWebView2WebMessageReceivedEventArgs* self,
                                    LPWSTR* out) -> HRESULT {
            log("message args.get_WebMessageAsJson");
            *out = allocated(state_of<MessageState>(self).text);
            return S_OK;
        };
        t.TryGetWebMessageAsString = [](ICoreWebView2WebMessageReceivedEventArgs* self,
                                        LPWSTR* out) -> HRESULT {
            log("message args.TryGetWebMessageAsString");
            const auto& state = state_of<MessageState>(self);
            *out = nullptr;
            // The out parameter is already null here, so a backend that frees it after the failure
            // frees nothing.
            if (!state.is_string)
                return E_INVALIDARG;
            *out = allocated(state.text);
            return S_OK;
        };
        return t;
    }();
    auto args = make<ICoreWebView2WebMessageReceivedEventArgs, MessageState>(
                    &table, "message args", {&IID_ICoreWebView2WebMessageReceivedEventArgs},
                    MessageState{source, text, is_string})
                    .first;
    raise("WebMessageReceived", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2WebMessageReceivedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
}

struct NewWindowState {
    std::string address;
    BOOL user = TRUE;
    // A handler has to set this; if none does, the request counts as a window opened.
    BOOL handled = FALSE;
};

// The double opens no window of its own: what it checks is that the backend claimed the request by
// put_Handled before its handlers returned.
void new_window(const std::string& address, bool user) {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2NewWindowRequestedEventArgsVtbl>();
        t.get_Uri = [](ICoreWebView2NewWindowRequestedEventArgs* self, LPWSTR* uri) -> HRESULT {
            log("new window args.get_Uri");
            *uri = allocated(state_of<NewWindowState>(self).address);
            return S_OK;
        };
        t.get_IsUserInitiated = [](ICoreWebView2NewWindowRequestedEventArgs* self,
                                   BOOL* out) -> HRESULT {
            log("new window args.get_IsUserInitiated");
            *out = state_of<NewWindowState>(self).user;
            return S_OK;
        };
        t.put_Handled = [](ICoreWebView2NewWindowRequestedEventArgs* self,
                           BOOL handled) -> HRESULT {
            log(std::string("new window args.put_Handled ") + (handled ? "yes" : "no"));
            state_of<NewWindowState>(self).handled = handled;
            return S_OK;
        };
        return t;
    }();
    auto [args, state] = make<ICoreWebView2NewWindowRequestedEventArgs, NewWindowState>(
        &table, "new window args", {&IID_ICoreWebView2NewWindowRequestedEventArgs},
        NewWindowState{address, user});
    raise("NewWindowRequested", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2NewWindowRequestedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
    if (!state->handled)
        runtime->record.problems.push_back("a new window was opened for " + address);
}

struct FailedState {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
    // False makes get_ProcessFailedKind fail after it has written a kind, so the backend must look
    // at the result before it uses the value.
    bool readable = true;
};

void process_fails(const std::string& which) {
    // The words a case may use. Another word throws std::out_of_range from at() below, after it
    // has been logged.
    static const std::map<std::string, COREWEBVIEW2_PROCESS_FAILED_KIND> kinds = {
        {"browser", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
        {"render", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
        {"unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
        {"frame", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
        {"gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED},
        {"utility", COREWEBVIEW2_PROCESS_FAILED_KIND_UTILITY_PROCESS_EXITED},
        {"sandbox", COREWEBVIEW2_PROCESS_FAILED_KIND_SANDBOX_HELPER_PROCESS_EXITED},
        // Written even though the call fails: a value that says nothing.
        {"unreadable", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED}};
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2ProcessFailedEventArgsVtbl>();
        t.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs* self,
                                     COREWEBVIEW2_PROCESS_FAILED_KIND* kind) -> HRESULT {
            log("process failed args.get_ProcessFailedKind");
            const auto& state = state_of<FailedState>(self);
            *kind = state.kind;
            return state.readable ? S_OK : E_FAIL;
        };
        return t;
    }();
    // A renderer is reported unresponsive to input: a window never shown,
    // or a page no key has reached, gets no report.
    if (which == "unresponsive" && !runtime->key_pressed) {
        // The step still counts as done: the page goes on to the next one with no handler called.
        // A press_key, reload or tab_out step while the window is visible is what sets
        // key_pressed.
        log("(renderer hung: not reported, no input has reached the page)");
        return;
    }
    log("(process failed) " + which);
    auto* args = make<ICoreWebView2ProcessFailedEventArgs, FailedState>(
                     &table, "process failed args", {&IID_ICoreWebView2ProcessFailedEventArgs},
                     FailedState{kinds.at(which), which != "unreadable"})
                     .first;
    // These handlers run now. For "browser" the exit event follows from a timer that browser_exits
    // sets, so here it arrives after ProcessFailed, though a backend should not count on that.
    raise("ProcessFailed", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2ProcessFailedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
    // The browser's other processes go with it; the order of the two events
    // is not fixed.
    if (which == "browser")
        browser_exits(runtime->live_browser);
}

namespace {
// Timer ids on the runtime's queue window: one per browser.
constexpr UINT_PTR exit_timer = 1000;
// A browser's processes take a moment to end after the last web view goes.
constexpr UINT exit_delay_ms = 100;

// BrowserProcessExited, once every process is gone and the files released:
// raised to every environment on the same user-data folder (they share it),
// with the exiting browser's environment as the sender.
void CALLBACK browser_exited(HWND queue, UINT, UINT_PTR timer, DWORD) {
    // A timer set by SetTimer repeats. It is stopped first because a handler below may run
    // messages, and the exit must not be raised a second time.
    KillTimer(queue, timer);
    static const auto table = stub_table<ICoreWebView2BrowserProcessExitedEventArgsVtbl>();
    // The timer id carries the browser's index: timer 1002 is browser 2, which the log, counting
    // from one, calls 3.
    const std::size_t which = timer - exit_timer;
    auto& browser = runtime->browsers[which];
    // Set before the handlers are called: by the time they hear of the exit, the data folder
    // counts as released.
    browser.exited = true;
    log("(browser process exited) " + std::to_string(which + 1));
    auto* args =
        make<ICoreWebView2BrowserProcessExitedEventArgs, NoState>(
            &table, "browser exited args", {&IID_ICoreWebView2BrowserProcessExitedEventArgs})
            .first;
    for (auto [of, handler] : exit_handlers) {
        // Environments are matched by folder, not by index. If browsers 0 and 1 share a folder,
        // the handlers of both hear of browser 0's exit, with environment 0 as the sender each
        // time.
        if (runtime->browsers[of].data != browser.data)
            continue;
        auto* h = reinterpret_cast<ICoreWebView2BrowserProcessExitedEventHandler*>(handler);
        // These handlers are kept apart from runtime->handlers, so raise cannot find them;
        // in_handler gives them the same counting and tripwire.
        in_handler([&] { h->lpVtbl->Invoke(h, browser.environment, args); });
    }
}
} // namespace

void browser_exits(std::size_t which) {
    auto& browser = runtime->browsers[which];
    // Asked for more than once, for instance when the browser process fails and the web view is
    // then released, the exit is scheduled the first time and ignored after that. With
    // browser_lingers set it does not come at all.
    if (browser.exiting || runtime->setup.browser_lingers)
        return;
    browser.exiting = true;
    // The callback runs when the window thread dispatches WM_TIMER, so the exit reaches the
    // backend only while a message loop is running, and not inside the call that caused it.
    SetTimer(runtime->queue, exit_timer + which, exit_delay_ms, browser_exited);
}

HWND main_window() {
    // Known from controller creation on; until then the window is searched for on each call.
    if (runtime->window)
        return runtime->window;
    // Before a controller is asked for: the thread's one window with a caption.
    HWND found = nullptr;
    // A lambda without captures can serve as the callback, so the result travels through the
    // LPARAM. FALSE ends the search at the first match; with none the function returns null.
    EnumThreadWindows(
        runtime->thread,
        [](HWND window, LPARAM found) {
            if (!(GetWindowLongPtrW(window, GWL_STYLE) & WS_CAPTION))
                return TRUE;
            *reinterpret_cast<HWND*>(found) = window;
            return FALSE;
        },
        reinterpret_cast<LPARAM>(&found));
    return found;
}

namespace {
// WM_QUERYENDSESSION, then WM_ENDSESSION, as Restart Manager sends them.
void end_session() {
    const HWND window = main_window();
    // SendMessageW returns when the window procedure has answered, so both messages are handled in
    // full, and in this order, before the check below.
    const LRESULT may = SendMessageW(window, WM_QUERYENDSESSION, 0, ENDSESSION_CLOSEAPP);
    log(std::string("(WM_QUERYENDSESSION answered) ") + (may ? "yes" : "no"));
    // Sent with TRUE, the session is ending, whatever the answer to the query was; that answer is
    // logged and does not stop the end.
    SendMessageW(window, WM_ENDSESSION, TRUE, ENDSESSION_CLOSEAPP);
    log("(WM_ENDSESSION returned)");
    // From here the process may be ended at any moment.
    if (runtime->controller_made && !runtime->closed)
        runtime->record.problems.push_back(
            "the web view was still open when WM_ENDSESSION returned");
}
} // namespace

// Comes before the answer the backend waits for: the close is posted to the
// window, the session's end to the runtime's own queue.
void interrupt_at(Stage stage) {
    // Each stage reports here, and the case's own stage acts once: reaching the same stage again,
    // as with a second controller, changes nothing.
    if (stage != runtime->setup.interrupted_at || runtime->interrupted)
        return;
    runtime->interrupted = true;
    if (!runtime->setup.session_ends) {
        log("(the window is closed)");
        // Posted rather than sent, so the call into the runtime that reached this stage returns to
        // the backend before the window sees WM_CLOSE.
        PostMessageW(main_window(), WM_CLOSE, 0, 0);
    } else
        post([] {
            log("(the session ends)");
            end_session();
        });
}

struct FocusState {
    COREWEBVIEW2_MOVE_FOCUS_REASON reason;
    BOOL handled = FALSE;
};

// Tab past the page's last control, or Shift+Tab past its first.
void tab_out(const std::string& direction) {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2MoveFocusRequestedEventArgsVtbl>();
        t.get_Reason = [](ICoreWebView2MoveFocusRequestedEventArgs* self,
                          COREWEBVIEW2_MOVE_FOCUS_REASON* out) -> HRESULT {
            log("focus args.get_Reason");
            *out = state_of<FocusState>(self).reason;
            return S_OK;
        };
        t.put_Handled = [](ICoreWebView2MoveFocusRequestedEventArgs* self,
                           BOOL handled) -> HRESULT {
            log(std::string("focus args.put_Handled ") + (handled ? "yes" : "no"));
            state_of<FocusState>(self).handled = handled;
            return S_OK;
        };
        return t;
    }();
    // Any direction other than "next" counts as backwards.
    const auto reason = direction == "next" ? COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT
                                            : COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS;
    auto [args, state] = make<ICoreWebView2MoveFocusRequestedEventArgs, FocusState>(
        &table, "focus args", {&IID_ICoreWebView2MoveFocusRequestedEventArgs}, FocusState{reason});
    // The debt is noted before the handlers run, because the backend may move the focus on from
    // inside one of them.
    owes_focus = true;
    focus_owed = reason;
    raise("MoveFocusRequested", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2MoveFocusRequestedEventHandler*>(handler);
        // Here the sender is the controller, not the web view: MoveFocusRequested is an event of
        // the controller.
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2Controller*>(runtime->controller), args);
    });
    if (!state->handled)
        runtime->record.problems.push_back("the focus was let out of the web view (" + direction +
                                           ")");
}

// The outer size, frame and caption included, so it is comparable with the sizes given to
// SetWindowPos.
SIZE window_size() {
    RECT r{};
    GetWindowRect(runtime->window, &r);
    return {r.right - r.left, r.bottom - r.top};
}

bool same(SIZE a, SIZE b) {
    return a.cx == b.cx && a.cy == b.cy;
}

// The page's steps, one event each, after the page has loaded.
void next_step() {
    // The chain of steps ends here, by posting nothing more: once the web view is closed, even
    // with steps left, or when the page has run out of them.
    if (runtime->closed || runtime->next_step >= runtime->setup.page.size())
        return;
    const Step step = runtime->setup.page[runtime->next_step];
    // The address the page speaks from when a step names no other source, and the one F5 loads
    // again.
    const std::string own = "https://fendrake.example/index.html";
    // A waiting step comes back here every few milliseconds; the rules are checked at steps that
    // do something.
    if (step.kind != Step::wait_for)
        check_between_steps();
    // Keys reach only a shown window.
    if (step.kind == Step::press_key || step.kind == Step::reload || step.kind == Step::tab_out)
        runtime->key_pressed = runtime->key_pressed || IsWindowVisible(runtime->window);
    switch (step.kind) {
    case Step::wait_for: {
        bool seen = false;
        // Looks through all the scripts recorded so far, not just those since the wait began, so a
        // text that has already come lets the step pass at once.
        for (const auto& script : runtime->record.scripts)
            seen = seen || script.find(step.text) != std::string::npos;
        if (!seen) { // the watchdog bounds the wait (case_limit)
            // The short sleep keeps the retry from spinning. Posting the same step again, with
            // next_step not advanced, lets the window's messages and the other queued events run
            // in between, and the awaited script may come from one of those.
            Sleep(5);
            post(next_step);
            return;
        }
        break;
    }
    case Step::expect_shown:
        // Any text but "yes" expects a hidden window. Both sides are made bool first, as
        // IsWindowVisible promises no more than nonzero.
        if ((IsWindowVisible(runtime->window) != FALSE) != (step.text == "yes"))
            runtime->record.problems.push_back("the window's visibility is not '" + step.text +
                                               "' at step " + std::to_string(runtime->next_step));
        break;
    case Step::message:
        web_message(step.source.empty() ? own : step.source, step.text, true);
        break;
    case Step::json_message:
        // Sent from the page's own address; the text is handed out as it stands, so the case
        // writes it as JSON.
        web_message(own, step.text, false);
        break;
    case Step::request:
        request(step.text);
        break;
    case Step::navigate:
        // The result is not used: if the navigation was allowed, its NavigationCompleted needs a
        // `completes` step of its own.
        navigation(step.text);
        break;
    case Step::new_window:
        // A new window counts as the user's doing unless the step's source says "script".
        new_window(step.text, step.source != "script");
        break;
    case Step::process_fails:
        process_fails(step.text);
        break;
    case Step::completes:
        // Set before the event is raised, so that whatever the handlers call already finds the
        // first load completed.
        runtime->completed = true;
        navigation_completed(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
        break;
    case Step::move: {
        RECT r{};
        GetWindowRect(runtime->window, &r);
        // SWP_NOSIZE makes the two zeros for the size meaningless: the window moves and keeps its
        // size.
        SetWindowPos(runtime->window, nullptr, r.left + 40, r.top + 30, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT after{};
        GetWindowRect(runtime->window, &after);
        // The position is read back, since a move that did not happen would leave the step testing
        // nothing: from (100, 50) the window must arrive at (140, 80).
        if (after.left != r.left + 40 || after.top != r.top + 30)
            runtime->record.problems.push_back("the window did not move");
        break;
    }
    case Step::snap: {
        // As Snap does: half the screen's width, its whole height.
        const SIZE before = window_size();
        // On a screen of 1920 by 1080 this asks for 960 by 1080 at the top left corner.
        SetWindowPos(runtime->window, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN) / 2,
                     GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER | SWP_NOACTIVATE);
        // The flag gathers over the whole case: one step that changes the size makes it false, and
        // no later step makes it true again.
        runtime->record.size_kept = runtime->record.size_kept && same(before, window_size());
        break;
    }
    case Step::minimise_restore: {
        const SIZE before = window_size();
        ShowWindow(runtime->window, SW_MINIMIZE);
        // Read between the two ShowWindow calls, while the window is minimised: by now the backend
        // should have hidden the controller. One miss stays on record for the case.
        runtime->record.hidden_while_minimised =
            runtime->record.hidden_while_minimised && !runtime->controller_visible;
        ShowWindow(runtime->window, SW_RESTORE);
        runtime->record.size_kept = runtime->record.size_kept && same(before, window_size());
        // The window has had its size message inside ShowWindow, so the backend has had its chance
        // to show the controller again.
        if (!runtime->controller_visible)
            runtime->record.problems.push_back("the web view stayed hidden after the restore");
        break;
    }
    case Step::tab_out:
        tab_out(step.text);
        break;
    case Step::focus_first: {
        // Restored from the taskbar, the window can get WM_SETFOCUS before
        // SIZE_RESTORED, while the web view is still hidden, and none after:
        // the restore's own focus change is held back (checked_rules.cpp).
        ShowWindow(runtime->window, SW_MINIMIZE);
        // Sent straight to the window procedure while the window is still minimised, which puts
        // the focus message ahead of the restore.
        SendMessageW(runtime->window, WM_SETFOCUS, 0, 0);
        // Held for the length of the restore alone, so focus changes in later steps come through
        // as usual.
        runtime->hold_focus = true;
        ShowWindow(runtime->window, SW_RESTORE);
        runtime->hold_focus = false;
        // Without a real restore the keyboard check below would say nothing about the order being
        // tested.
        if (IsIconic(runtime->window))
            runtime->record.problems.push_back("the window was not restored");
        if (!runtime->keyboard_in_view)
            runtime->record.problems.push_back(
                "after a restore whose WM_SETFOCUS came first the keyboard is not in the page");
        break;
    }
    case Step::reload:
        // F5 reloads the page, unless the browser's accelerator keys are off.
        log(std::string("(F5 pressed) ") + (runtime->accelerator_keys ? "keys on" : "keys off"));
        // A reload goes through NavigationStarting like any other, so the backend can still cancel
        // it.
        if (runtime->accelerator_keys)
            navigation(own);
        break;
    case Step::drop_file:
        // The runtime opens a file dropped on it, unless external drops are off.
        log(std::string("(a file dropped) ") + (runtime->external_drop ? "drops on" : "drops off"));
        // The drop becomes a navigation to the file's address, which leaves the backend a second
        // way to stop it, put_Cancel.
        if (runtime->external_drop)
            navigation("file:///C:/users/Public/Downloads/dropped.html");
        break;
    case Step::window_close:
        log("(window.close() in the page)");
        // This event has no args object, so the handlers get null; the cast gives raise a type to
        // work with.
        raise("WindowCloseRequested", static_cast<IUnknown*>(nullptr),
              [](IUnknown* handler, IUnknown* args) {
                  auto* h =
                      reinterpret_cast<ICoreWebView2WindowCloseRequestedEventHandler*>(handler);
                  h->lpVtbl->Invoke(h, view_face, args);
              });
        break;
    case Step::end_session:
        end_session();
        break;
    // The key's effect, key_pressed, was set before the switch, if the window was visible; what is
    // left is the log entry.
    case Step::press_key:
        log("(a key pressed in the page)");
        break;
    }
    // Advanced after the step is done, so while a step runs, or hangs, the index the watchdog
    // reads is still that step's.
    ++runtime->next_step;
    // Posted, not called, so each step returns to the message loop and the backend can handle what
    // it caused before the next begins. After the last step one more call comes and returns at the
    // top.
    post(next_step);
}

} // namespace runtime_double
