// The WebView2 backend: the window `main` with a WebView2 web view in it, the
// page served from the asset table on a virtual host, and the message
// transport. Everything else is the shared part's (core.h).
//
// The web view comes up in steps, each finishing in a callback on this
// thread: environment, controller, injected script, then the navigation. A
// step that fails ends the loop with the failure; the window is still hidden
// then, so nothing has been shown. A close (the window's, the session's) may
// come at any step: the answers still due then find nothing to go on with.
// The window is shown once the page has loaded and asked for it, whichever
// comes last. Until then a failure that leaves no page ends the start; after
// it, a web view that can no longer answer ends the program as a close does,
// with the failure.
#include "platform/win32/wide.h"
#include "shell/core.h"
#include "shell/page_script.h"
#include "shell/response_headers.h"
#include "shell/serve.h"
#include "shell/webview2/com.h"
#include "shell/webview2/main_window.h"
#include "shell/webview2/origin.h"
#include "shell/webview2/parts.h"
#include "shell/webview2/requests.h"
#include "shell/webview2/taskbar.h"
#include "shell/window_config.h"
#include "text/text.h"

#include <shlwapi.h>

namespace shell {
namespace {

using namespace webview2;
using platform::win32::narrow;
using platform::win32::wide;

// An environment the run has made, and whether the exit of its browser process
// is watched and has come.
struct Environment {
    Com<ICoreWebView2Environment> environment;
    bool exit_watched = false, exited = false;
};

struct State {
    HWND window = nullptr;
    WindowEvents events;
    Loader loader;
    // The first, and the retry's: each browser holds its data folder until it
    // has exited. The last one made is the one in use.
    Environment environments[2];
    int made = 0;
    Com<ICoreWebView2Controller> controller;
    Com<ICoreWebView2> view;
    std::string failure;
    bool closing = false; // the page asked to close: later messages are not read
    bool loaded = false;  // the page's first load has completed
    bool show_asked = false, focus_asked = false, revealed = false;
    bool minimised = false;
    bool focus_owed = false; // asked for while the view was hidden (minimised)
    bool retried = false;    // the controller's creation, from a new environment
};
State state;

ICoreWebView2Environment* environment_in_use() {
    return state.made ? state.environments[state.made - 1].environment.get() : nullptr;
}

// Takes a string the API allocated (or null) and frees it.
std::string take(LPWSTR text) {
    std::string taken = text ? narrow(text) : std::string();
    CoTaskMemFree(text);
    return taken;
}

std::string describe(const char* step, HRESULT result) {
    return std::string(step) + " (0x" + text::hex_digits(static_cast<std::uint32_t>(result), 8) +
           ")";
}

// Ends the window from the message loop, never from inside one of the web
// view's handlers, which must not close the controller or destroy its window.
void end_window() {
    state.closing = true;
    if (state.window)
        PostMessageW(state.window, WM_CLOSE, 0, 0);
}

void fail(std::string why) {
    if (state.failure.empty())
        state.failure = std::move(why);
    end_window();
}

constexpr char runtime_missing[] = "the WebView2 runtime is not available for this user";

// Variables a parent process (a developer's settings, another program) may
// leave in the environment. Through them the loader and the runtime would
// load another folder's browser and its DLL, keep the profile outside the
// run's folder, open a debugging port any local user can drive, or hold the
// page for a debugger. They are removed before the runtime is first asked,
// so they reach neither it nor any program the setup starts.
constexpr const wchar_t* steering_variables[] = {
    L"WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",    L"WEBVIEW2_USER_DATA_FOLDER",
    L"WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", L"WEBVIEW2_RELEASE_CHANNELS",
    L"WEBVIEW2_CHANNEL_SEARCH_KIND",          L"WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
    L"WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER",     L"WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER"};
void remove_steering_variables() {
    for (const wchar_t* name : steering_variables)
        SetEnvironmentVariableW(name, nullptr);
}

// Set only while the controller is being made, for runtimes without
// controller options: every process the program starts later (the package,
// PowerShell, the product) inherits the environment, and must not get it.
constexpr wchar_t background_variable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
void set_background_variable(bool on) {
    const std::wstring colour = wide( // AARRGGBB
        "FF" + text::hex_digits(window_config::background_red, 2, text::HexLetters::upper) +
        text::hex_digits(window_config::background_green, 2, text::HexLetters::upper) +
        text::hex_digits(window_config::background_blue, 2, text::HexLetters::upper));
    SetEnvironmentVariableW(background_variable, on ? colour.c_str() : nullptr);
}

const COREWEBVIEW2_COLOR background{255, window_config::background_red,
                                    window_config::background_green,
                                    window_config::background_blue};

void turn_off_browser_features() {
    Com<ICoreWebView2Settings> settings;
    if (FAILED(state.view->get_Settings(settings.put())))
        return;
    settings->put_AreDevToolsEnabled(FALSE);
    settings->put_AreDefaultContextMenusEnabled(FALSE);
    settings->put_IsZoomControlEnabled(FALSE);
    settings->put_IsStatusBarEnabled(FALSE);
    settings->put_IsBuiltInErrorPageEnabled(FALSE);
    settings->put_IsWebMessageEnabled(TRUE);
    if (Com<ICoreWebView2Settings3> more; settings.query(IID_ICoreWebView2Settings3, more))
        more->put_AreBrowserAcceleratorKeysEnabled(FALSE);
    if (Com<ICoreWebView2Settings4> more; settings.query(IID_ICoreWebView2Settings4, more)) {
        more->put_IsPasswordAutosaveEnabled(FALSE);
        more->put_IsGeneralAutofillEnabled(FALSE);
    }
    if (Com<ICoreWebView2Settings5> more; settings.query(IID_ICoreWebView2Settings5, more))
        more->put_IsPinchZoomEnabled(FALSE);
    if (Com<ICoreWebView2Settings6> more; settings.query(IID_ICoreWebView2Settings6, more))
        more->put_IsSwipeNavigationEnabled(FALSE);
}

bool put_answer(ICoreWebView2WebResourceRequestedEventArgs* args, const Response& response) {
    Com<IStream> body;
    if (!response.body.empty()) {
        *body.put() = SHCreateMemStream(reinterpret_cast<const BYTE*>(response.body.data()),
                                        static_cast<UINT>(response.body.size()));
        if (!body)
            return false;
    }
    Com<ICoreWebView2WebResourceResponse> answer;
    return environment_in_use() &&
           SUCCEEDED(environment_in_use()->CreateWebResourceResponse(
               body.get(), response.status, wide(reason_phrase(response.status)).c_str(),
               wide(header_text(response)).c_str(), answer.put())) &&
           SUCCEEDED(args->put_Response(answer.get()));
}

// Every request the filter catches gets an answer: one left without goes on
// to the network.
HRESULT answer_request(ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
    Com<ICoreWebView2WebResourceRequest> request;
    LPWSTR uri = nullptr;
    const Response unreadable{
        500, "text/plain; charset=utf-8", "the request could not be read", {}};
    Response response = unreadable;
    if (SUCCEEDED(args->get_Request(request.put())) && SUCCEEDED(request->get_Uri(&uri))) {
        response = serve_address(origin(), take(uri));
    }
    if (!put_answer(args, response))
        put_answer(args, Response{500, "text/plain; charset=utf-8", {}, {}});
    return S_OK;
}

// Only the first navigation, to the page itself, goes ahead. Once the page
// has loaded every top-level navigation is cancelled (a reload by key, a
// link, a dropped file): the page never reloads or leaves mid-install.
HRESULT keep_navigation_home(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    if (state.loaded || FAILED(args->get_Uri(&uri)) || !is_own_address(origin(), take(uri)))
        args->put_Cancel(TRUE);
    return S_OK;
}

// The page's window.close() is its close button's.
HRESULT close_requested(ICoreWebView2*, IUnknown*) {
    end_window();
    return S_OK;
}

// The web view's handlers return at once: what a message or a new window asks
// for runs from the window's queue after the handler has returned (a command
// may start a program, close the window, or wait).
HRESULT refuse_new_window(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
    args->put_Handled(TRUE); // never a popup; no window is opened at all
    // The runtime's popup blocker is off in a web view: only an address a
    // person asked for (a press, a key) is opened.
    BOOL by_user = FALSE;
    if (FAILED(args->get_IsUserInitiated(&by_user)) || !by_user)
        return S_OK;
    LPWSTR uri = nullptr;
    if (SUCCEEDED(args->get_Uri(&uri)))
        core::open_new_window_address(take(uri));
    return S_OK;
}

HRESULT receive_message(ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
    LPWSTR source = nullptr;
    if (state.closing || FAILED(args->get_Source(&source)) ||
        !is_own_address(origin(), take(source)))
        return S_OK; // only the program's own page may speak to it
    LPWSTR message = nullptr;
    // Not text: refused like any unreadable message.
    std::string text = SUCCEEDED(args->TryGetWebMessageAsString(&message)) ? take(message) : "";
    dispatch([text = std::move(text)] {
        if (!state.closing)
            core::receive(text);
    });
    return S_OK;
}

// Shows the window once the page has both loaded and asked for it: the first
// frame the user sees is the whole page.
void reveal();

HRESULT on_navigation_completed(ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
    BOOL success = FALSE;
    if (SUCCEEDED(args->get_IsSuccess(&success)) && success) {
        if (!state.loaded) {
            state.loaded = true;
            dispatch(reveal);
        }
        return S_OK;
    }
    // Once the page has loaded, this is one of the shell's own refusals: the
    // page stays as it was. Before that, a first navigation that failed or
    // was cancelled (superseded before it completed) leaves no page, and with
    // the built-in error page off nothing would ever ask to be shown.
    if (!state.loaded)
        fail("the page could not be loaded");
    return S_OK;
}

// Only the failures that leave no page end the start (or, after the show, the
// program): the browser's exit (the web view is closed), the main frame's
// renderer's (with the error page off nothing draws), and a failure whose
// kind cannot be read. GPU, utility and sandbox-helper processes and a
// frame's renderer the runtime recovers by itself. A renderer unresponsive to
// input is left to the runtime too: it is reported only after input, which a
// window not yet shown never gets.
HRESULT on_process_failed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    const bool known = SUCCEEDED(args->get_ProcessFailedKind(&kind));
    if (!known || kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED ||
        kind == COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED)
        fail(state.revealed ? "the web view's process ended"
                            : "the web view's process ended before the page was shown");
    return S_OK;
}

// The window holds nothing but the web view: Tab past the page's last control
// (or Shift+Tab past its first) comes back in at the other end.
HRESULT keep_focus_inside(ICoreWebView2Controller*,
                          ICoreWebView2MoveFocusRequestedEventArgs* args) {
    COREWEBVIEW2_MOVE_FOCUS_REASON reason{};
    if (FAILED(args->get_Reason(&reason)) || reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC)
        return S_OK;
    args->put_Handled(TRUE);
    if (state.controller)
        state.controller->MoveFocus(reason);
    return S_OK;
}

// A registration that failed would leave an event unheard (a request would go
// to the network): the start ends instead.
bool registered(HRESULT result) {
    if (FAILED(result))
        fail(describe("the web view could not be set up", result));
    return SUCCEEDED(result);
}

template <typename Handler, typename Function>
HRESULT add(HRESULT (STDMETHODCALLTYPE ICoreWebView2::*add_event)(Handler*,
                                                                  EventRegistrationToken*),
            const IID& iid, Function function) {
    EventRegistrationToken token{};
    return (state.view.get()->*add_event)(handler<Handler>(iid, function).get(), &token);
}

void navigate() {
    ICoreWebView2* view = state.view.get();
    // Requests of frames and workers too, where the runtime can tell them.
    const std::wstring filter = wide(request_filter());
    HRESULT filtered;
    if (Com<ICoreWebView2_22> kinds; state.view.query(IID_ICoreWebView2_22, kinds))
        filtered = kinds->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
            COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
    else
        filtered = view->AddWebResourceRequestedFilter(filter.c_str(),
                                                       COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    EventRegistrationToken token{};
    const bool ready =
        registered(filtered) &&
        registered(add(&ICoreWebView2::add_WebResourceRequested,
                       IID_ICoreWebView2WebResourceRequestedEventHandler, answer_request)) &&
        registered(add(&ICoreWebView2::add_NavigationStarting,
                       IID_ICoreWebView2NavigationStartingEventHandler, keep_navigation_home)) &&
        registered(add(&ICoreWebView2::add_NavigationCompleted,
                       IID_ICoreWebView2NavigationCompletedEventHandler,
                       on_navigation_completed)) &&
        registered(add(&ICoreWebView2::add_NewWindowRequested,
                       IID_ICoreWebView2NewWindowRequestedEventHandler, refuse_new_window)) &&
        registered(add(&ICoreWebView2::add_WebMessageReceived,
                       IID_ICoreWebView2WebMessageReceivedEventHandler, receive_message)) &&
        registered(add(&ICoreWebView2::add_ProcessFailed,
                       IID_ICoreWebView2ProcessFailedEventHandler, on_process_failed)) &&
        registered(add(&ICoreWebView2::add_WindowCloseRequested,
                       IID_ICoreWebView2WindowCloseRequestedEventHandler, close_requested)) &&
        registered(state.controller->add_MoveFocusRequested(
            handler<ICoreWebView2MoveFocusRequestedEventHandler>(
                IID_ICoreWebView2MoveFocusRequestedEventHandler, keep_focus_inside)
                .get(),
            &token));
    if (!ready)
        return;
    if (const HRESULT result = view->Navigate(wide(start_address()).c_str()); FAILED(result))
        fail(describe("the page could not be loaded", result));
}

void create_environment_again();

HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    set_background_variable(false);
    // The window was destroyed while the controller was being made (Windows
    // or Restart Manager closed it; the runtime answers inside DestroyWindow):
    // the run ends as a close does.
    if (result == E_ABORT)
        return S_OK;
    if (FAILED(result) || !controller) {
        // As the runtime advises, once more from a new environment: an update
        // between the two steps removes the version the first one used.
        // ERROR_INVALID_STATE (another run's options) would only fail again.
        if (!state.retried && !state.closing && result != HRESULT_FROM_WIN32(ERROR_INVALID_STATE)) {
            state.retried = true;
            dispatch(create_environment_again);
            return S_OK;
        }
        return fail(describe("the web view could not be created", result)), S_OK;
    }
    controller->AddRef();
    *state.controller.put() = controller;
    if (FAILED(controller->get_CoreWebView2(state.view.put())))
        return fail("the web view could not be created"), S_OK;
    if (Com<ICoreWebView2Controller2> more;
        state.controller.query(IID_ICoreWebView2Controller2, more))
        more->put_DefaultBackgroundColor(background);
    // A file dropped on the page would be opened in it.
    if (Com<ICoreWebView2Controller4> drops;
        state.controller.query(IID_ICoreWebView2Controller4, drops))
        drops->put_AllowExternalDrop(FALSE);
    RECT client{};
    GetClientRect(state.window, &client);
    controller->put_Bounds(client);
    controller->put_IsVisible(TRUE);
    turn_off_browser_features();

    // The shell's script must be in place before the page's first script runs:
    // navigate only once it has been added.
    const std::wstring script = wide(injected_script(post_function));
    const HRESULT added = state.view->AddScriptToExecuteOnDocumentCreated(
        script.c_str(), handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>(
                            IID_ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler,
                            [](HRESULT done, LPCWSTR) {
                                // Closed meanwhile (the window, the session):
                                // the answer still comes, to nothing.
                                if (!state.view)
                                    return S_OK;
                                if (FAILED(done))
                                    fail(describe("the page's script could not be added", done));
                                else
                                    navigate();
                                return S_OK;
                            })
                            .get());
    if (FAILED(added))
        fail(describe("the page's script could not be added", added));
    return S_OK;
}

// No runtime can be found, or the one the version check found has been
// uninstalled since (removed or updated while the setup starts): explained
// to the user as a missing runtime. The dialog waits for the user, so this is
// called only outside the web view's handlers.
std::string environment_failure(HRESULT result) {
    if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND) ||
        result == HRESULT_FROM_WIN32(ERROR_PRODUCT_UNINSTALLED)) {
        show_missing_runtime_dialog();
        return describe(runtime_missing, result);
    }
    return describe("the web view's environment could not be created", result);
}

// The loader's folder holds the web view's data: it can go once the browser
// process has exited. Without the event, the next run's sweep removes it.
// Each environment has a data folder of its own, so its handler hears only
// its own browser.
void watch_browser_exit(Environment& made) {
    Com<ICoreWebView2Environment5> exits;
    if (!made.environment.query(IID_ICoreWebView2Environment5, exits))
        return;
    EventRegistrationToken token{};
    made.exit_watched = SUCCEEDED(exits->add_BrowserProcessExited(
        handler<ICoreWebView2BrowserProcessExitedEventHandler>(
            IID_ICoreWebView2BrowserProcessExitedEventHandler,
            [&made](ICoreWebView2Environment*, ICoreWebView2BrowserProcessExitedEventArgs*) {
                made.exited = true;
                return S_OK;
            })
            .get(),
        &token));
}

HRESULT create_controller() {
    auto created = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, on_controller);
    // Newer runtimes take the background colour before the controller exists.
    Com<ICoreWebView2Environment10> with_options;
    Com<ICoreWebView2ControllerOptions> options;
    Com<ICoreWebView2ControllerOptions3> early;
    const Com<ICoreWebView2Environment>& in_use = state.environments[state.made - 1].environment;
    if (in_use.query(IID_ICoreWebView2Environment10, with_options) &&
        SUCCEEDED(with_options->CreateCoreWebView2ControllerOptions(options.put())) &&
        options.query(IID_ICoreWebView2ControllerOptions3, early) &&
        SUCCEEDED(early->put_DefaultBackgroundColor(background)))
        return with_options->CreateCoreWebView2ControllerWithOptions(state.window, options.get(),
                                                                     created.get());
    return in_use->CreateCoreWebView2Controller(state.window, created.get());
}

HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    const bool created = SUCCEEDED(result) && environment;
    Environment& made = state.environments[state.made];
    if (created) {
        environment->AddRef();
        *made.environment.put() = environment;
        ++state.made;
        watch_browser_exit(made);
    }
    // Closed meanwhile (the window, or the session): nothing more is made, and
    // a failure no longer matters. The environment goes at once, and with it
    // its browser, whose exit still tells when the data folder is free.
    if (!state.window || state.closing) {
        set_background_variable(false);
        made.environment.reset();
        return S_OK;
    }
    if (!created) {
        set_background_variable(false);
        dispatch([result] { fail(environment_failure(result)); });
        return S_OK;
    }
    if (const HRESULT started = create_controller(); FAILED(started)) {
        set_background_variable(false);
        fail(describe("the web view could not be created", started));
    }
    return S_OK;
}

// The web view's first step; the answer comes to on_environment. For runtimes
// without controller options the colour behind the page goes in through the
// environment from the web view's first frame, until the controller is there
// (or could not be made).
HRESULT create_environment() {
    set_background_variable(true);
    // A data folder serves one browser process at a time, and the first
    // environment's browser may outlive its failed controller: the retry's
    // browser gets a folder of its own.
    const std::wstring data =
        (state.loader.folder / (state.retried ? L"retry-data" : L"data")).native();
    const HRESULT started = state.loader.create_environment(
        nullptr, data.c_str(), nullptr,
        handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, on_environment)
            .get());
    if (FAILED(started))
        set_background_variable(false);
    return started;
}

// The first environment is kept: its browser's exit is heard through it.
void create_environment_again() {
    if (state.closing || !state.window)
        return;
    if (const HRESULT started = create_environment(); FAILED(started))
        fail(environment_failure(started));
}

void focus();

void reveal() {
    if (state.revealed || !state.show_asked || !state.loaded || !state.window)
        return;
    state.revealed = true;
    ShowWindow(state.window, SW_SHOW);
    UpdateWindow(state.window);
    // A web view made and navigated in a hidden window can stay blank or
    // deaf to input after the show: tell it again where it is, and toggle
    // its visibility once (the page has drawn and the window is up, so it is
    // never hidden while the page loads).
    if (state.controller) {
        RECT client{};
        GetClientRect(state.window, &client);
        state.controller->put_Bounds(client);
        state.controller->NotifyParentWindowPositionChanged();
        state.controller->put_IsVisible(FALSE);
        state.controller->put_IsVisible(TRUE);
    }
    if (state.focus_asked)
        focus();
}

void show() {
    state.show_asked = true;
    reveal();
}

void focus() {
    if (!state.revealed) {
        state.focus_asked = state.show_asked; // given with the show
        return;
    }
    SetForegroundWindow(state.window);
    // The window in front is not enough: the keyboard goes to the page.
    if (state.controller)
        state.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

void run_script(const std::string& script) {
    if (state.view)
        state.view->ExecuteScript(wide(script).c_str(),
                                  handler<ICoreWebView2ExecuteScriptCompletedHandler>(
                                      IID_ICoreWebView2ExecuteScriptCompletedHandler,
                                      [](HRESULT, LPCWSTR) { return S_OK; })
                                      .get());
}

// --- What the window tells the web view -------------------------------------

void fit_view(const RECT& client) {
    if (state.controller)
        state.controller->put_Bounds(client);
}

void tell_view_moved() {
    // Screen readers and the runtime's own pop-ups place themselves by it.
    if (state.controller)
        state.controller->NotifyParentWindowPositionChanged();
}

// Hidden while minimised, as the runtime advises: it stops drawing.
void hide_view_while_minimised(bool minimised) {
    if (minimised == state.minimised || !state.revealed)
        return;
    state.minimised = minimised;
    if (!state.controller)
        return;
    state.controller->put_IsVisible(!minimised);
    // A restore's WM_SETFOCUS can come before SIZE_RESTORED, while the view
    // could not take the keyboard: it goes in now.
    if (!minimised && (state.focus_owed || GetFocus() == state.window)) {
        state.focus_owed = false;
        state.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    }
}

void focus_view() {
    if (!state.controller)
        return;
    if (state.minimised) {
        state.focus_owed = true; // given on the restore
        return;
    }
    state.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
}

// The browser instance goes with its window, not at some later time.
void close_view() {
    if (state.controller)
        state.controller->Close();
    state.view.reset();
    state.controller.reset();
    state.window = nullptr;
}

// The version check: S_OK when a runtime is there for this user.
HRESULT find_runtime(const Loader& loader) {
    LPWSTR version = nullptr;
    HRESULT found = loader.available_version(nullptr, &version);
    if (SUCCEEDED(found) && !version)
        found = HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND);
    CoTaskMemFree(version);
    return found;
}

std::expected<void, std::string> start(std::vector<Command>& commands) {
    become_dpi_aware();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return std::unexpected(std::string("COM could not be started for the window"));
    remove_steering_variables();
    auto loader = load_loader();
    if (!loader)
        return std::unexpected(loader.error());
    if (const HRESULT found = find_runtime(*loader); FAILED(found)) {
        discard_loader(*loader);
        show_missing_runtime_dialog();
        return std::unexpected(describe(runtime_missing, found));
    }

    state.loader = *loader;
    if (!create_dispatch_window()) {
        discard_loader(*loader);
        return std::unexpected(std::string("the window's message queue could not be made"));
    }
    state.events = {.resized = fit_view,
                    .moved = tell_view_moved,
                    .minimised = hide_view_while_minimised,
                    .focused = focus_view,
                    .destroyed = close_view};
    state.window = create_main_window(&state.events);
    if (!state.window) {
        discard_loader(*loader);
        return std::unexpected(std::string("the window could not be created"));
    }
    attach_taskbar(state.window);

    if (const HRESULT started = create_environment(); FAILED(started)) {
        // The dialog, if any, while the window and its queue are still there.
        const std::string why = environment_failure(started);
        DestroyWindow(state.window);
        discard_loader(*loader);
        return std::unexpected(why);
    }

    core::attach({
                     .run_script = run_script,
                     .show = show,
                     .focus = focus,
                     .minimise = [] { ShowWindow(state.window, SW_MINIMIZE); },
                     .close = end_window,
                     .start_drag = [] { start_window_move(state.window); },
                     .open_address = open_address,
                 },
                 std::move(commands));
    return {};
}

// The runtime lets go of the web view's files only once its browser processes
// have exited, every one the run started. Waited for briefly: the program's
// end must not linger for them.
bool browsers_exited() {
    for (int i = 0; i < state.made; ++i)
        if (!state.environments[i].exited)
            return false;
    return true;
}

bool wait_for_browser_exits() {
    for (int i = 0; i < state.made; ++i)
        if (!state.environments[i].exit_watched)
            return false;
    const ULONGLONG until = GetTickCount64() + 3000;
    while (!browsers_exited()) {
        const ULONGLONG now = GetTickCount64();
        if (now >= until)
            break;
        MsgWaitForMultipleObjects(0, nullptr, FALSE, DWORD(until - now), QS_ALLINPUT);
        MSG message;
        while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
            TranslateMessage(&message);
            DispatchMessageW(&message);
        }
    }
    return browsers_exited();
}

} // namespace

std::expected<void, std::string> run(std::vector<Command> commands) {
    if (auto started = start(commands); !started)
        return started;
    MSG message;
    while (GetMessageW(&message, nullptr, 0, 0) > 0) {
        TranslateMessage(&message);
        DispatchMessageW(&message);
    }
    core::detach();
    // Released on the thread that made them, before it ends, not in static
    // destruction after the runtime may have gone.
    detach_taskbar();
    state.view.reset();
    state.controller.reset();
    const bool browsers_gone = wait_for_browser_exits();
    for (Environment& made : state.environments)
        made.environment.reset();
    if (browsers_gone)
        discard_loader(state.loader);
    if (!state.failure.empty())
        return std::unexpected(state.failure);
    return {};
}

} // namespace shell
