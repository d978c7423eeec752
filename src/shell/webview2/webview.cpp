// The WebView2 backend: the window `main` with a WebView2 web view in it, the
// page served from the asset table on a virtual host, and the message
// transport. Everything else is the shared part's (core.h).
//
// The web view comes up in steps, each finishing in a callback on this
// thread: environment, controller, injected script, then the navigation. A
// step that fails ends the loop with the failure; the window is still hidden
// then, so nothing has been shown.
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

#include <shlwapi.h>

#include <cstdio>

namespace shell {
namespace {

using namespace webview2;
using platform::win32::narrow;
using platform::win32::wide;

struct State {
    HWND window = nullptr;
    WindowEvents events;
    Com<ICoreWebView2Environment> environment;
    Com<ICoreWebView2Controller> controller;
    Com<ICoreWebView2> view;
    std::string failure;
    bool closing = false; // the page asked to close: later messages are not read
};
State state;

// Takes a string the API allocated (or null) and frees it.
std::string take(LPWSTR text) {
    std::string taken = text ? narrow(text) : std::string();
    CoTaskMemFree(text);
    return taken;
}

std::string describe(const char* step, HRESULT result) {
    char code[16];
    std::snprintf(code, sizeof code, "0x%08lx", static_cast<unsigned long>(result));
    return std::string(step) + " (" + code + ")";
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

// Set only while the controller is being made, for runtimes without
// controller options: every process the program starts later (the package,
// PowerShell, the product) inherits the environment, and must not get it.
constexpr wchar_t background_variable[] = L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR";
void set_background_variable(bool on) {
    SetEnvironmentVariableW(background_variable, on ? L"FF080C13" : nullptr);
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
    return state.environment &&
           SUCCEEDED(state.environment->CreateWebResourceResponse(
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

HRESULT keep_navigation_home(ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
    LPWSTR uri = nullptr;
    if (FAILED(args->get_Uri(&uri)) || !is_own_address(origin(), take(uri)))
        args->put_Cancel(TRUE);
    return S_OK;
}

// The web view's handlers return at once: what a message or a new window asks
// for runs from the window's queue after the handler has returned (a command
// may start a program, close the window, or wait).
HRESULT refuse_new_window(ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
    args->put_Handled(TRUE); // never a popup; no window is opened at all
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

HRESULT on_process_failed(ICoreWebView2*, ICoreWebView2ProcessFailedEventArgs* args) {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind{};
    args->get_ProcessFailedKind(&kind);
    if (kind == COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED &&
        !IsWindowVisible(state.window))
        fail("the web view's browser process ended before the page was shown");
    return S_OK;
}

void navigate() {
    EventRegistrationToken token{};
    ICoreWebView2* view = state.view.get();
    // Requests of frames and workers too, where the runtime can tell them.
    const std::wstring filter = wide(request_filter());
    if (Com<ICoreWebView2_22> kinds; state.view.query(IID_ICoreWebView2_22, kinds))
        kinds->AddWebResourceRequestedFilterWithRequestSourceKinds(
            filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL,
            COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL);
    else
        view->AddWebResourceRequestedFilter(filter.c_str(), COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL);
    view->add_WebResourceRequested(
        handler<ICoreWebView2WebResourceRequestedEventHandler>(
            IID_ICoreWebView2WebResourceRequestedEventHandler, answer_request)
            .get(),
        &token);
    view->add_NavigationStarting(
        handler<ICoreWebView2NavigationStartingEventHandler>(
            IID_ICoreWebView2NavigationStartingEventHandler, keep_navigation_home)
            .get(),
        &token);
    view->add_NewWindowRequested(
        handler<ICoreWebView2NewWindowRequestedEventHandler>(
            IID_ICoreWebView2NewWindowRequestedEventHandler, refuse_new_window)
            .get(),
        &token);
    view->add_WebMessageReceived(
        handler<ICoreWebView2WebMessageReceivedEventHandler>(
            IID_ICoreWebView2WebMessageReceivedEventHandler, receive_message)
            .get(),
        &token);
    view->add_ProcessFailed(handler<ICoreWebView2ProcessFailedEventHandler>(
                                IID_ICoreWebView2ProcessFailedEventHandler, on_process_failed)
                                .get(),
                            &token);
    if (const HRESULT result = view->Navigate(wide(start_address()).c_str()); FAILED(result))
        fail(describe("the page could not be loaded", result));
}

HRESULT on_controller(HRESULT result, ICoreWebView2Controller* controller) {
    set_background_variable(false);
    if (FAILED(result) || !controller)
        return fail(describe("the web view could not be created", result)), S_OK;
    controller->AddRef();
    *state.controller.put() = controller;
    if (FAILED(controller->get_CoreWebView2(state.view.put())))
        return fail("the web view could not be created"), S_OK;
    if (Com<ICoreWebView2Controller2> more;
        state.controller.query(IID_ICoreWebView2Controller2, more))
        more->put_DefaultBackgroundColor(background);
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

HRESULT on_environment(HRESULT result, ICoreWebView2Environment* environment) {
    if (FAILED(result) || !environment)
        return set_background_variable(false),
               fail(describe("the web view's environment could not be created", result)), S_OK;
    environment->AddRef();
    *state.environment.put() = environment;
    auto created = handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
        IID_ICoreWebView2CreateCoreWebView2ControllerCompletedHandler, on_controller);
    // Newer runtimes take the background colour before the controller exists.
    Com<ICoreWebView2Environment10> with_options;
    Com<ICoreWebView2ControllerOptions> options;
    Com<ICoreWebView2ControllerOptions3> early;
    HRESULT started;
    if (state.environment.query(IID_ICoreWebView2Environment10, with_options) &&
        SUCCEEDED(with_options->CreateCoreWebView2ControllerOptions(options.put())) &&
        options.query(IID_ICoreWebView2ControllerOptions3, early) &&
        SUCCEEDED(early->put_DefaultBackgroundColor(background)))
        started = with_options->CreateCoreWebView2ControllerWithOptions(state.window, options.get(),
                                                                        created.get());
    else
        started = environment->CreateCoreWebView2Controller(state.window, created.get());
    if (FAILED(started)) {
        set_background_variable(false);
        fail(describe("the web view could not be created", started));
    }
    return S_OK;
}

void show() {
    ShowWindow(state.window, SW_SHOW);
    UpdateWindow(state.window);
}

void focus() {
    if (!IsWindowVisible(state.window))
        return;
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

std::expected<void, std::string> start(std::vector<Command>& commands) {
    become_dpi_aware();
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED)))
        return std::unexpected(std::string("COM could not be started for the window"));
    auto loader = load_loader();
    if (!loader)
        return std::unexpected(loader.error());

    LPWSTR version = nullptr;
    const HRESULT found = loader->available_version(nullptr, &version);
    const bool available = SUCCEEDED(found) && version;
    CoTaskMemFree(version);
    if (!available) {
        discard_loader(*loader);
        show_missing_runtime_dialog();
        return std::unexpected(
            describe("the WebView2 runtime is not available for this user", found));
    }

    if (!create_dispatch_window()) {
        discard_loader(*loader);
        return std::unexpected(std::string("the window's message queue could not be made"));
    }
    state.events.resized = [](const RECT& client) {
        if (state.controller)
            state.controller->put_Bounds(client);
    };
    state.events.focused = [] {
        if (state.controller)
            state.controller->MoveFocus(COREWEBVIEW2_MOVE_FOCUS_REASON_PROGRAMMATIC);
    };
    state.events.destroyed = [] {
        // The browser instance goes with its window, not at some later time.
        if (state.controller)
            state.controller->Close();
        state.view.reset();
        state.controller.reset();
        state.window = nullptr;
    };
    state.window = create_main_window(&state.events);
    if (!state.window) {
        discard_loader(*loader);
        return std::unexpected(std::string("the window could not be created"));
    }
    attach_taskbar(state.window);

    // For runtimes without controller options: the colour behind the page
    // from the web view's first frame. Taken away again once the controller
    // is there (or could not be made).
    set_background_variable(true);
    const std::wstring data = (loader->folder / L"data").native();
    const HRESULT started = loader->create_environment(
        nullptr, data.c_str(), nullptr,
        handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
            IID_ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler, on_environment)
            .get());
    if (FAILED(started)) {
        set_background_variable(false);
        DestroyWindow(state.window);
        return std::unexpected(
            describe("the web view's environment could not be created", started));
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
    state.view.reset();
    state.controller.reset();
    state.environment.reset();
    if (!state.failure.empty())
        return std::unexpected(state.failure);
    return {};
}

} // namespace shell
