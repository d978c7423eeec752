// The runtime's objects as the double makes them: the loader's two
// functions, the environment, the controller and its options, the web view,
// its settings, requests and responses. Only the methods the backend uses are
// filled in, each by name; each logs its call.
#include "double_parts.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace runtime_double {
namespace {

// The setter logs the value and keeps nothing, so a case can check it only through the call log.
// `#Name` is pasted into the literal: SETTING(IsScriptEnabled) logs "settings.IsScriptEnabled =
// on". The macro needs a local table named `t` where it is used, and the caller supplies the
// closing semicolon.
#define SETTING(Name)                                                                              \
    t.put_##Name = [](ICoreWebView2Settings6*, BOOL on) -> HRESULT {                               \
        log(std::string("settings." #Name " = ") + (on ? "on" : "off"));                           \
        return S_OK;                                                                               \
    }

// The table is static because the objects keep a pointer to it after this function has returned;
// it is built on the first call and shared by later ones. The list of interfaces is built on each
// call instead, since it depends on the running case.
ICoreWebView2Settings6* make_settings() {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2Settings6Vtbl>();
        SETTING(IsScriptEnabled);
        SETTING(IsWebMessageEnabled);
        SETTING(AreDefaultScriptDialogsEnabled);
        SETTING(IsStatusBarEnabled);
        SETTING(AreDevToolsEnabled);
        SETTING(AreDefaultContextMenusEnabled);
        SETTING(AreHostObjectsAllowed);
        SETTING(IsZoomControlEnabled);
        SETTING(IsBuiltInErrorPageEnabled);
        // Written out rather than through SETTING because the value must outlive the call: the
        // page's reload step depends on whether these keys are on.
        t.put_AreBrowserAcceleratorKeysEnabled = [](ICoreWebView2Settings6*, BOOL on) -> HRESULT {
            log(std::string("settings.AreBrowserAcceleratorKeysEnabled = ") + (on ? "on" : "off"));
            runtime->accelerator_keys = on;
            return S_OK;
        };
        SETTING(IsPasswordAutosaveEnabled);
        SETTING(IsGeneralAutofillEnabled);
        SETTING(IsPinchZoomEnabled);
        SETTING(IsSwipeNavigationEnabled);
        return t;
    }();
    // The list alone decides how new the runtime looks; the table reaches Settings6 in both cases.
    // Two interfaces are listed when `settings3` is off, six when it is on.
    std::vector<const IID*> iids = {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2};
    if (runtime->setup.settings3)
        iids.insert(iids.end(), {&IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                                 &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6});
    return make<ICoreWebView2Settings6, NoState>(&table, "settings", iids).first;
}

// --- Requests and responses -------------------------------------------------

struct RequestState {
    // Kept as UTF-8, like the rest of the record, and widened again when the backend asks for it.
    std::string address;
};

// After Close the controller's and the web view's methods fail.
bool after_close(const std::string& call) {
    // The callers have logged the call before they ask, so a call after Close leaves two entries:
    // the plain one and this one marked as failing. On true the caller returns
    // ERROR_INVALID_STATE, and it must do so before it changes the view's recorded state.
    if (!runtime->closed)
        return false;
    log("(after Close: fails) " + call);
    return true;
}

// Only opaque or fully transparent colours: anything else is E_INVALIDARG.
HRESULT colour_answer(const char* call, COREWEBVIEW2_COLOR colour) {
    // Logged with alpha first, as hex pairs: A=255, R=16, G=32, B=48 gives "FF102030". The log
    // entry is made for a colour that is turned down too. The longest name passed here has 37
    // characters, so with the space, eight digits and the terminator 47 of the 96 bytes are used.
    char text[96];
    std::snprintf(text, sizeof text, "%s %02X%02X%02X%02X", call, colour.A, colour.R, colour.G,
                  colour.B);
    log(text);
    return colour.A == 0 || colour.A == 255 ? S_OK : E_INVALIDARG;
}

} // namespace

// The address goes into the object's name as well as its state, so two requests for different
// addresses can be told apart by name.
ICoreWebView2WebResourceRequest* make_request(const std::string& address) {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2WebResourceRequestVtbl>();
        // By WebView2's convention the caller frees the string with CoTaskMemFree, so each call
        // has to hand out its own allocation, never a pointer into the state.
        t.get_Uri = [](ICoreWebView2WebResourceRequest* self, LPWSTR* uri) -> HRESULT {
            log("request.get_Uri");
            *uri = allocated(state_of<RequestState>(self).address);
            return S_OK;
        };
        return t;
    }();
    return make<ICoreWebView2WebResourceRequest>(&table, "request " + address,
                                                 {&IID_ICoreWebView2WebResourceRequest},
                                                 RequestState{address})
        .first;
}

namespace {

// No method of the response itself is filled in. What counts is the ResponseState: it carries
// body, status, reason and headers from this call to the point where the answer is read.
HRESULT STDMETHODCALLTYPE create_response(ICoreWebView2Environment10*, IStream* body, int status,
                                          LPCWSTR reason, LPCWSTR headers,
                                          ICoreWebView2WebResourceResponse** out) {
    static const auto table = stub_table<ICoreWebView2WebResourceResponseVtbl>();
    log("environment.CreateWebResourceResponse " + std::to_string(status));
    // The failure depends on the body: in such a case a response with a null body can still be
    // made, which leaves the backend a way to answer the request. Nothing has been counted yet at
    // this point, so there is no reference to give back.
    if (body && runtime->setup.failure == Failure::response_with_body) {
        *out = nullptr;
        return E_OUTOFMEMORY;
    }
    if (body)
        body->lpVtbl->AddRef(body); // read once the handler has returned, as the runtime does
    *out = hand(make<ICoreWebView2WebResourceResponse>(
                    &table, "response", {&IID_ICoreWebView2WebResourceResponse},
                    ResponseState{body, status, utf8(reason), utf8(headers)})
                    .first);
    return S_OK;
}
// --- The web view -----------------------------------------------------------

template <typename Handler>
HRESULT add_handler(const char* event, Handler* handler, EventRegistrationToken* token,
                    const char* owner = "view") {
    // Shared by the view's and the controller's add_ methods. The owner counts only for the log
    // and for the name compared with Setup::refused; the handler is filed under the event alone.
    // MoveFocusRequested with owner "controller" logs "controller.add_MoveFocusRequested" but is
    // stored as "MoveFocusRequested".
    const std::string call = std::string(owner) + ".add_" + event;
    log(call);
    // Asked before the AddRef, so a refused registration holds no reference to the handler and
    // leaves the token as it was.
    if (refused(call.c_str()))
        return E_FAIL;
    handler->lpVtbl->AddRef(handler);
    // Handlers of different types share one container as IUnknown. That works because a COM
    // interface's table begins with the three IUnknown methods, which is all Close needs to
    // release them. The token is the count after insertion, so the first one is 1.
    runtime->handlers.emplace(event, reinterpret_cast<IUnknown*>(handler));
    token->value = INT64(runtime->handlers.size());
    return S_OK;
}

// The view object has no state of its own: what its methods learn goes into `runtime`, where the
// other objects and the page's steps find it. Methods that have a result to report return first
// and deliver it later through the queue, so the backend has to keep handling messages while it
// waits.
ICoreWebView2_22* make_view() {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2_22Vtbl>();
        t.get_Settings = [](ICoreWebView2_22*, ICoreWebView2Settings** out) -> HRESULT {
            log("view.get_Settings");
            *out = reinterpret_cast<ICoreWebView2Settings*>(hand(make_settings()));
            return S_OK;
        };
        t.AddScriptToExecuteOnDocumentCreated =
            [](ICoreWebView2_22*, LPCWSTR script,
               ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* done) -> HRESULT {
            const std::string text = utf8(script);
            log("view.AddScriptToExecuteOnDocumentCreated" +
                std::string(text.find("window.shell") != std::string::npos ? " (the shell's script)"
                                                                           : ""));
            // Read at the call and captured, so the log, the interruption and the later answer all
            // belong to the same outcome.
            const bool fails = runtime->setup.failure == Failure::script;
            // Placed ahead of the answer, so that a close or session end falls while the backend
            // is still waiting for it.
            interrupt_at(Stage::script);
            // Answered after a Close too: only event handlers stop there.
            call_later(done, [fails](auto* done) {
                // Set when the answer is delivered, not when the script is handed over. Navigate
                // refuses to go on while this is false, so the backend must wait for the
                // completion handler first; after a failed script it stays false and navigating
                // ends the test.
                runtime->script_added = !fails;
                done->lpVtbl->Invoke(done, fails ? E_FAIL : S_OK, fails ? nullptr : L"script-1");
            });
            return S_OK;
        };
        t.add_WebResourceRequested = [](ICoreWebView2_22*,
                                        ICoreWebView2WebResourceRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
            return add_handler("WebResourceRequested", handler, token);
        };
        t.add_NavigationStarting = [](ICoreWebView2_22*,
                                      ICoreWebView2NavigationStartingEventHandler* handler,
                                      EventRegistrationToken* token) {
            return add_handler("NavigationStarting", handler, token);
        };
        t.add_NewWindowRequested = [](ICoreWebView2_22*,
                                      ICoreWebView2NewWindowRequestedEventHandler* handler,
                                      EventRegistrationToken* token) {
            return add_handler("NewWindowRequested", handler, token);
        };
        t.add_WebMessageReceived = [](ICoreWebView2_22*,
                                      ICoreWebView2WebMessageReceivedEventHandler* handler,
                                      EventRegistrationToken* token) {
            return add_handler("WebMessageReceived", handler, token);
        };
        t.add_ProcessFailed = [](ICoreWebView2_22*, ICoreWebView2ProcessFailedEventHandler* handler,
                                 EventRegistrationToken* token) {
            return add_handler("ProcessFailed", handler, token);
        };
        t.add_NavigationCompleted = [](ICoreWebView2_22*,
                                       ICoreWebView2NavigationCompletedEventHandler* handler,
                                       EventRegistrationToken* token) {
            return add_handler("NavigationCompleted", handler, token);
        };
        t.add_ContentLoading = [](ICoreWebView2_22*,
                                  ICoreWebView2ContentLoadingEventHandler* handler,
                                  EventRegistrationToken* token) {
            return add_handler("ContentLoading", handler, token);
        };
        t.add_WindowCloseRequested = [](ICoreWebView2_22*,
                                        ICoreWebView2WindowCloseRequestedEventHandler* handler,
                                        EventRegistrationToken* token) {
            return add_handler("WindowCloseRequested", handler, token);
        };
        t.add_DOMContentLoaded = [](ICoreWebView2_22*,
                                    ICoreWebView2DOMContentLoadedEventHandler* handler,
                                    EventRegistrationToken* token) {
            return add_handler("DOMContentLoaded", handler, token);
        };
        t.AddWebResourceRequestedFilter = [](ICoreWebView2_22*, LPCWSTR uri,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT) -> HRESULT {
            log("view.AddWebResourceRequestedFilter " + utf8(uri));
            if (refused("view.AddWebResourceRequestedFilter"))
                return E_FAIL;
            runtime->filters.push_back(uri);
            return S_OK;
        };
        t.AddWebResourceRequestedFilterWithRequestSourceKinds =
            [](ICoreWebView2_22*, LPCWSTR uri, COREWEBVIEW2_WEB_RESOURCE_CONTEXT,
               COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS kinds) -> HRESULT {
            log("view.AddWebResourceRequestedFilterWithRequestSourceKinds " + utf8(uri) +
                (kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL ? " (all kinds)"
                                                                             : ""));
            // Refused under the plain filter's name, so a case that sets
            // "view.AddWebResourceRequestedFilter" hits both variants and need not know which one
            // the backend picks.
            if (refused("view.AddWebResourceRequestedFilter"))
                return E_FAIL;
            runtime->filters.push_back(uri);
            // Only the exact ALL value counts: a narrower set of kinds leaves the flag off,
            // although the address is still added to the filters.
            runtime->filter_all_kinds = kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL;
            return S_OK;
        };
        // Returns S_OK at once; the outcome arrives as events. The path is: start of the
        // navigation, load, then either a failed completion, which ends it, or the page's steps.
        // Each stage is posted by the one before, so no two are raised from within each other.
        t.Navigate = [](ICoreWebView2_22*, LPCWSTR uri) -> HRESULT {
            log("view.Navigate " + utf8(uri));
            // A script added to run on document creation affects later navigations only, so the
            // first page would load without it.
            if (!runtime->script_added)
                refuse("navigated before the shell's script was added");
            // Otherwise the page's first requests go to the network.
            if (runtime->filters.empty() || !runtime->handlers.count("WebResourceRequested"))
                refuse("navigated before the request filter and its handler were added");
            // Only the first navigation is measured: -1 means none yet. This call is in the log
            // already, hence the minus one: if Navigate is the thirteenth entry, 12 is stored.
            if (runtime->record.calls_before_navigate < 0)
                runtime->record.calls_before_navigate = int(runtime->record.calls.size()) - 1;
            runtime->navigated = true;
            // Comes before the navigation is posted, so the window can be closed between this call
            // and the start of the navigation. The check for `closed` below then ends the matter.
            interrupt_at(Stage::navigation);
            // The address is copied into the lambda because `uri` belongs to the caller and may be
            // gone when the queue gets here.
            post([address = utf8(uri)] {
                // Checked on delivery, as Close may have come since the call. The order matters:
                // on a closed view navigation() must not run at all.
                if (runtime->closed || !navigation(address))
                    return; // a closed web view navigates no more
                interrupt_at(Stage::load);
                // Returning here keeps next_step from being posted, so after a failed first
                // navigation none of the page's steps run. The completion is posted rather than
                // raised directly, to arrive as an event of its own.
                if (runtime->setup.failure == Failure::navigation)
                    return post([] {
                        navigation_completed(false,
                                             COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED);
                    });
                // Superseded before it completed: the page never loads.
                if (runtime->setup.failure == Failure::navigation_cancelled)
                    return post([] {
                        navigation_completed(false,
                                             COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
                    });
                // The page's steps follow its load, and whatever comes
                // between the load and the page's first step.
                const auto& page = runtime->setup.page;
                // A page with its own `completes` step decides when the load ends, so its steps
                // start now, with the page still loading. With {wait_for, completes, message} the
                // wait comes before the completion; with {message} alone the completion below
                // comes first.
                if (std::any_of(page.begin(), page.end(),
                                [](const Step& s) { return s.kind == Step::completes; }))
                    return post(next_step);
                post([] {
                    // Asked again because this runs as a separate event: the backend may have
                    // closed the controller after the navigation started.
                    if (runtime->closed)
                        return;
                    // Set before the event is raised, so that whatever runs inside the handler
                    // already finds the load complete.
                    runtime->completed = true;
                    navigation_completed(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
                    // The last chance to interrupt before the page acts: loaded, but none of its
                    // steps, such as a message asking to be shown, has been run.
                    interrupt_at(Stage::show);
                    post(next_step);
                });
            });
            return S_OK;
        };
        t.ExecuteScript = [](ICoreWebView2_22*, LPCWSTR script,
                             ICoreWebView2ExecuteScriptCompletedHandler* done) -> HRESULT {
            log("view.ExecuteScript");
            // Listed as a problem rather than ending the test, and the call then fails as it would
            // on a closed view. The script's text is not recorded, so `scripts` holds only those
            // the view accepted.
            if (runtime->closed)
                runtime->record.problems.push_back(
                    "a script was run after the controller was closed");
            if (after_close("view.ExecuteScript"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            runtime->record.scripts.push_back(utf8(script));
            // The completion handler is optional: without one the script is recorded and nothing
            // is called back. L"null" is the JSON that a script without a result gives.
            if (done)
                call_later(done, [](auto* done) { done->lpVtbl->Invoke(done, S_OK, L"null"); });
            return S_OK;
        };
        return t;
    }();
    std::vector<const IID*> iids = {
        &IID_ICoreWebView2,    &IID_ICoreWebView2_2,  &IID_ICoreWebView2_3,  &IID_ICoreWebView2_4,
        &IID_ICoreWebView2_5,  &IID_ICoreWebView2_6,  &IID_ICoreWebView2_7,  &IID_ICoreWebView2_8,
        &IID_ICoreWebView2_9,  &IID_ICoreWebView2_10, &IID_ICoreWebView2_11, &IID_ICoreWebView2_12,
        &IID_ICoreWebView2_13, &IID_ICoreWebView2_14, &IID_ICoreWebView2_15, &IID_ICoreWebView2_16,
        &IID_ICoreWebView2_17, &IID_ICoreWebView2_18, &IID_ICoreWebView2_19, &IID_ICoreWebView2_20,
        &IID_ICoreWebView2_21, &IID_ICoreWebView2_22};
    // The list must stay in ascending order for this: it has 22 entries, and keeping 21 drops just
    // ICoreWebView2_22, the interface that brings the filter with request source kinds. The
    // backend then has to fall back to the older filter.
    if (!runtime->setup.source_kinds)
        iids.resize(21);
    auto* view = make<ICoreWebView2_22, NoState>(&table, "web view", iids).first;
    // Remembered for the controller's get_CoreWebView2. The cast holds because ICoreWebView2_22
    // extends ICoreWebView2, so one object and one table serve both.
    view_face = reinterpret_cast<ICoreWebView2*>(view);
    return view;
}

// --- Controller and its options ---------------------------------------------

struct OptionsState {
    bool background_set = false;
};

// Like the view, the controller keeps its state in `runtime`, where the checks on the window can
// compare it with what the window does. The calls that size, show or focus the view ask
// after_close before they change any of it.
ICoreWebView2Controller4* make_controller() {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2Controller4Vtbl>();
        t.get_CoreWebView2 = [](ICoreWebView2Controller4*, ICoreWebView2** out) -> HRESULT {
            log("controller.get_CoreWebView2");
            // A COM getter hands out a counted reference, so one is added here for the caller to
            // release. The same view is returned each time, and it must have been made by then:
            // controller_later calls make_view first.
            ++object_of(view_face)->references;
            *out = view_face;
            return S_OK;
        };
        t.put_Bounds = [](ICoreWebView2Controller4*, RECT bounds) -> HRESULT {
            // Only the size is logged, not the position: a rectangle from (10, 20) to (810, 620)
            // gives "800x600".
            log("controller.put_Bounds " + std::to_string(bounds.right - bounds.left) + "x" +
                std::to_string(bounds.bottom - bounds.top));
            if (after_close("controller.put_Bounds"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            // Once true this stays true. Bounds set before the window was ever visible do not
            // count, since the check is about the controller being re-asserted after the first
            // show.
            runtime->bounds_after_show = runtime->bounds_after_show || runtime->record.shown;
            return S_OK;
        };
        t.put_IsVisible = [](ICoreWebView2Controller4*, BOOL visible) -> HRESULT {
            log(std::string("controller.put_IsVisible ") + (visible ? "yes" : "no"));
            if (after_close("controller.put_IsVisible"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            // The page draws to decide it is ready: a hidden controller never does.
            if (!visible && !IsWindowVisible(runtime->window) && !IsIconic(runtime->window))
                runtime->record.problems.push_back(
                    "the controller was hidden while the page loads");
            // A view navigated in a never-shown window can stay blank or deaf
            // after the show until its visibility is toggled: counted here.
            const bool shown = IsWindowVisible(runtime->window) && !IsIconic(runtime->window);
            // A toggle is a hide and then a show, with the hide made while the window is on
            // screen. From a visible controller, "no" sets hidden_after_show and "yes" counts one
            // toggle; a second "yes" adds nothing. Hiding for a minimised window does not count:
            // such a window still passes IsWindowVisible, hence the IsIconic test.
            if (!visible && shown && runtime->controller_visible)
                runtime->hidden_after_show = true;
            if (visible && !runtime->controller_visible && runtime->hidden_after_show) {
                runtime->hidden_after_show = false;
                ++runtime->toggles_after_show;
            }
            // A hidden view cannot hold the keyboard.
            if (!visible)
                runtime->keyboard_in_view = false;
            // Updated last, because both tests above need the value from before this call.
            runtime->controller_visible = visible;
            return S_OK;
        };
        t.put_DefaultBackgroundColor = [](ICoreWebView2Controller4*,
                                          COREWEBVIEW2_COLOR colour) -> HRESULT {
            return colour_answer("controller.put_DefaultBackgroundColor", colour);
        };
        t.MoveFocus = [](ICoreWebView2Controller4*,
                         COREWEBVIEW2_MOVE_FOCUS_REASON reason) -> HRESULT {
            log(std::string("controller.MoveFocus ") +
                (reason == COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT       ? "next"
                 : reason == COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS ? "previous"
                                                                     : "programmatic"));
            if (after_close("controller.MoveFocus"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            // Only a move with the expected reason settles what is owed: if "next" is owed, a
            // programmatic move leaves owes_focus set.
            if (owes_focus && reason == focus_owed)
                owes_focus = false;
            // A hidden view does not take the keyboard.
            runtime->keyboard_in_view = runtime->controller_visible;
            // The call succeeds for a hidden controller too, although the keyboard has not moved.
            // The difference shows only in keyboard_in_view.
            return S_OK;
        };
        t.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller4*) -> HRESULT {
            log("controller.NotifyParentWindowPositionChanged");
            if (after_close("controller.NotifyParentWindowPositionChanged"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            // Settles any move of the parent window made so far; one call is enough for several
            // moves. The second flag latches in the same way as for the bounds, once the window
            // has been shown.
            runtime->moved_unnotified = false;
            runtime->notified_after_show = runtime->notified_after_show || runtime->record.shown;
            return S_OK;
        };
        t.put_AllowExternalDrop = [](ICoreWebView2Controller4*, BOOL allow) -> HRESULT {
            log(std::string("controller.put_AllowExternalDrop ") + (allow ? "yes" : "no"));
            if (after_close("controller.put_AllowExternalDrop"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            // Kept for the page's drop_file step, which opens the file only while external drops
            // are allowed.
            runtime->external_drop = allow;
            return S_OK;
        };
        t.add_MoveFocusRequested = [](ICoreWebView2Controller4*,
                                      ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                      EventRegistrationToken* token) {
            return add_handler("MoveFocusRequested", handler, token, "controller");
        };
        t.Close = [](ICoreWebView2Controller4*) -> HRESULT {
            log("controller.Close");
            // A depth above zero means that a handler of the backend is still on the stack, and
            // this rule ends the test. The call is logged first, so the log shows what led there.
            // Closing twice is only listed as a problem, and the method carries on.
            if (runtime->depth > 0)
                refuse("the controller was closed inside a handler of the web view");
            if (runtime->closed)
                runtime->record.problems.push_back("the controller was closed twice");
            // Set before the handlers are released: a last Release can run the backend's own
            // clean-up code, which then already finds the controller closed.
            runtime->closed = true;
            // The runtime lets go of the event handlers with the browser.
            for (auto& [event, handler] : runtime->handlers)
                handler->lpVtbl->Release(handler);
            // The references were given back just above. Emptying the container keeps a second
            // Close from releasing the same handlers again.
            runtime->handlers.clear();
            return S_OK;
        };
        return t;
    }();
    return make<ICoreWebView2Controller4, NoState>(
               &table, "controller",
               {&IID_ICoreWebView2Controller, &IID_ICoreWebView2Controller2,
                &IID_ICoreWebView2Controller3, &IID_ICoreWebView2Controller4})
        .first;
}

// Answers a controller creation later, unless the parent window is destroyed
// first (parent_destroyed).
HRESULT controller_later(ICoreWebView2Environment10* self, HWND window,
                         ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
    // A window destroyed (closed, the session ended) can hold no web view.
    if (!IsWindow(window)) {
        runtime->record.problems.push_back("a controller was asked for on a window that is gone");
        return E_INVALIDARG;
    }
    // From here on the visibility checks and parent_destroyed refer to this window.
    runtime->window = window;
    wchar_t colour[32] = L"";
    // Read when the controller is asked for, so the backend must have set the variable before
    // that. If it is unset the buffer keeps its empty string.
    GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", colour, 32);
    runtime->background = colour;
    // There is a single slot for the waiting handler; a second request would overwrite the first,
    // which would then never be answered.
    if (runtime->pending_controller)
        refuse("a second controller was asked for while one is being made");
    // The handler is called after this function has returned, so it needs a reference of its own.
    // It is released after Invoke, whether the answer comes from the posted function below or from
    // parent_destroyed.
    done->lpVtbl->AddRef(done);
    runtime->pending_controller = done;
    // An environment's state is its index in `browsers`. The index is also kept as live_browser
    // because parent_destroyed knows only the window.
    const std::size_t browser = state_of<std::size_t>(self);
    runtime->live_browser = browser;
    runtime->browsers[browser].has_controller = true;
    interrupt_at(Stage::controller);
    // Used only to compare identities further down; it is not a counted reference and must not be
    // called through.
    void* environment = self;
    post([environment, browser] {
        // Taking the handler out of the slot does two things: null shows that parent_destroyed has
        // already answered, and a handler that asks for another controller straight away finds the
        // slot free.
        auto* done = std::exchange(runtime->pending_controller, nullptr);
        if (!done)
            return; // answered with E_ABORT already
        const Failure failure = runtime->setup.failure;
        // The answer to give, S_OK unless the case wants a failure. Inside this lambda the name
        // hides the function refused().
        HRESULT refused = failure == Failure::controller ? E_FAIL : S_OK;
        if (failure == Failure::controller_invalid_state)
            refused = HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
        // A runtime update removed the first environment's version: that
        // environment can make no controller any more; a new one can.
        if (failure == Failure::controller_once) {
            // The first environment to get here is remembered as spent. Environment A fails and
            // keeps failing if it is asked again; a new environment B does not match and gets its
            // controller.
            if (!runtime->spent_environment)
                runtime->spent_environment = environment;
            if (environment == runtime->spent_environment)
                refused = E_FAIL;
        }
        if (FAILED(refused)) {
            runtime->browsers[browser].has_controller = false;
            in_handler([&] { done->lpVtbl->Invoke(done, refused, nullptr); });
            done->lpVtbl->Release(done);
            // Nothing keeps the browser running. The spent one takes its time:
            // it ends once the next environment's controller is there, while
            // that environment's browser runs.
            if (environment == runtime->spent_environment)
                runtime->exits_later = browser;
            else
                browser_exits(browser);
            return;
        }
        // The result is not needed here, as make_view leaves the view in view_face. It has to run
        // before the handler is called, since the backend may ask the controller for its view
        // right there.
        make_view();
        auto* controller = reinterpret_cast<ICoreWebView2Controller*>(make_controller());
        runtime->controller = controller;
        runtime->controller_made = true;
        runtime->controller_visible = true;  // a new controller is visible
        // The backend's handler must take its own reference if it keeps the controller, for this
        // one is dropped after Invoke returns.
        ++object_of(controller)->references; // the runtime's own while it calls
        in_handler([&] { done->lpVtbl->Invoke(done, S_OK, controller); });
        done->lpVtbl->Release(done);
        controller->lpVtbl->Release(controller);
        // An index below the size means that a spent environment's browser is still waiting to
        // end. Putting back ~0u marks that none is waiting, so it ends once. This comes after the
        // handler, when the new controller is already in use.
        if (runtime->exits_later < runtime->browsers.size())
            browser_exits(std::exchange(runtime->exits_later, ~0u));
    });
    return S_OK;
}

} // namespace

// The creation fails with E_ABORT, its handler called before DestroyWindow
// returns.
void parent_destroyed(HWND window) {
    // Acts only for the window a controller was asked for, and only while the answer is
    // outstanding; other windows and later destructions pass through.
    if (window != runtime->window || !runtime->pending_controller)
        return;
    // Emptying the slot makes the function posted by controller_later return without doing
    // anything, so the handler is answered exactly once.
    auto* done = std::exchange(runtime->pending_controller, nullptr);
    log("(controller creation aborted: its window is destroyed)");
    runtime->browsers[runtime->live_browser].has_controller = false;
    in_handler([&] { done->lpVtbl->Invoke(done, E_ABORT, nullptr); });
    done->lpVtbl->Release(done);
    // Without a controller nothing keeps this browser running, so it ends, but only after the
    // handler has had its E_ABORT.
    browser_exits(runtime->live_browser);
}

// WEBVIEW2_DEFAULT_BACKGROUND_COLOR is left out on purpose: controller_later reads it as a
// legitimate way to set the colour.
const std::vector<std::string> steering_variables = {
    "WEBVIEW2_BROWSER_EXECUTABLE_FOLDER",    "WEBVIEW2_USER_DATA_FOLDER",
    "WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "WEBVIEW2_RELEASE_CHANNELS",
    "WEBVIEW2_CHANNEL_SEARCH_KIND",          "WEBVIEW2_RELEASE_CHANNEL_PREFERENCE",
    "WEBVIEW2_WAIT_FOR_SCRIPT_DEBUGGER",     "WEBVIEW2_PIPE_FOR_SCRIPT_DEBUGGER"};

// At the version check and at environment creation the runtime takes these
// over the program's own choices (the browser's folder and channel, the data
// folder, extra arguments such as a debugging port), and two of them hold the
// page for a debugger or hand it to one: none may be set then.
void check_no_steering_variables(const char* when) {
    // With no buffer the call returns the size needed, terminator included, so a variable set to
    // an empty value counts as set too. Each variable found gives its own problem, and one that
    // stays set is listed at the version check and again at environment creation.
    for (const auto& name : steering_variables)
        if (GetEnvironmentVariableA(name.c_str(), nullptr, 0))
            runtime->record.problems.push_back(name + " is set " + when);
}

namespace {

// Each environment stands for one browser process, an entry in `browsers`. The object's state is
// just the index of that entry, through which controllers and exit handlers find their browser.
ICoreWebView2Environment10* make_environment(const std::string& data) {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2Environment10Vtbl>();
        t.CreateCoreWebView2Controller =
            [](ICoreWebView2Environment10* self, HWND window,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) -> HRESULT {
            log("environment.CreateCoreWebView2Controller");
            return controller_later(self, window, done);
        };
        t.CreateWebResourceResponse = create_response;
        t.add_BrowserProcessExited = [](ICoreWebView2Environment10* self,
                                        ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                        EventRegistrationToken* token) -> HRESULT {
            log("environment.add_BrowserProcessExited");
            if (refused("environment.add_BrowserProcessExited"))
                return E_FAIL;
            handler->lpVtbl->AddRef(handler);
            // Kept apart from runtime->handlers, which Close empties: a browser's exit is reported
            // after its controller is closed, so these handlers must survive that. The browser's
            // index goes with each, so that an exit can be matched to the environment it belongs
            // to.
            exit_handlers.emplace_back(state_of<std::size_t>(self),
                                       reinterpret_cast<IUnknown*>(handler));
            token->value = INT64(exit_handlers.size());
            return S_OK;
        };
        t.CreateCoreWebView2ControllerOptions =
            [](ICoreWebView2Environment10*, ICoreWebView2ControllerOptions** out) -> HRESULT {
            // The options have a table of their own, also built once. Only the background colour
            // is filled in, with the same rule on alpha as the controller's.
            static const auto options = [] {
                auto t = stub_table<ICoreWebView2ControllerOptions3Vtbl>();
                t.put_DefaultBackgroundColor = [](ICoreWebView2ControllerOptions3*,
                                                  COREWEBVIEW2_COLOR colour) -> HRESULT {
                    return colour_answer("options.put_DefaultBackgroundColor", colour);
                };
                return t;
            }();
            log("environment.CreateCoreWebView2ControllerOptions");
            *out = reinterpret_cast<ICoreWebView2ControllerOptions*>(
                hand(make<ICoreWebView2ControllerOptions3, OptionsState>(
                         &options, "controller options",
                         {&IID_ICoreWebView2ControllerOptions, &IID_ICoreWebView2ControllerOptions2,
                          &IID_ICoreWebView2ControllerOptions3})
                         .first));
            return S_OK;
        };
        t.CreateCoreWebView2ControllerWithOptions =
            [](ICoreWebView2Environment10* self, HWND window, ICoreWebView2ControllerOptions*,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) -> HRESULT {
            log("environment.CreateCoreWebView2ControllerWithOptions");
            // The options are not passed on: their colour was logged and checked when it was set.
            // From here both ways of asking for a controller behave alike.
            return controller_later(self, window, done);
        };
        return t;
    }();
    // With the first interface alone the backend can still make controllers and responses.
    // Controller options, from ICoreWebView2Environment10, and the browser's exit event, from
    // ICoreWebView2Environment5, are then out of reach, so it must manage without both.
    std::vector<const IID*> iids = {&IID_ICoreWebView2Environment};
    if (runtime->setup.controller_options)
        iids = {&IID_ICoreWebView2Environment,  &IID_ICoreWebView2Environment2,
                &IID_ICoreWebView2Environment3, &IID_ICoreWebView2Environment4,
                &IID_ICoreWebView2Environment5, &IID_ICoreWebView2Environment6,
                &IID_ICoreWebView2Environment7, &IID_ICoreWebView2Environment8,
                &IID_ICoreWebView2Environment9, &IID_ICoreWebView2Environment10};
    // Taken before the push_back below, so it is the index the new entry will get: 0 for the first
    // environment, 1 for the second. Nothing may be added to `browsers` in between.
    const std::size_t browser = runtime->browsers.size();
    auto* environment =
        make<ICoreWebView2Environment10, std::size_t>(&table, "environment", iids, browser).first;
    runtime->browsers.push_back({data, reinterpret_cast<ICoreWebView2Environment*>(environment)});
    return environment;
}

// --- The loader's two functions ---------------------------------------------

HRESULT STDAPICALLTYPE available_version(PCWSTR, LPWSTR* version) {
    // Gives one fixed version whatever folder is passed. The check matters here too, because the
    // runtime reads the variables for this question as well.
    log("loader.GetAvailableCoreWebView2BrowserVersionString");
    check_no_steering_variables("when the runtime's version is asked");
    *version = allocated("140.0.0.0");
    return S_OK;
}

// Errors of the caller, such as the wrong apartment, are returned directly and `done` is never
// called. Otherwise S_OK only means that the answer will follow through the handler, and that
// answer can still be a failure.
HRESULT STDAPICALLTYPE
create_environment(PCWSTR, PCWSTR data, ICoreWebView2EnvironmentOptions*,
                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    log("loader.CreateCoreWebView2EnvironmentWithOptions" +
        std::string(data ? " (data folder)" : ""));
    // The runtime's objects live in a single-threaded apartment.
    APTTYPE type{};
    // CoGetApartmentType fails on a thread where COM is not initialised. The process's first
    // single-threaded apartment is reported as MAINSTA, others as STA, so both must be accepted; a
    // multithreaded one gets RPC_E_CHANGED_MODE.
    APTTYPEQUALIFIER qualifier{};
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return CO_E_NOTINITIALIZED;
    if (type != APTTYPE_STA && type != APTTYPE_MAINSTA)
        return RPC_E_CHANGED_MODE;
    check_no_steering_variables("when the environment is created");
    const Setup& setup = runtime->setup;
    // Returned from the call itself, before any interruption and without calling the handler. The
    // same answer without `environment_answers_at_once` goes through the handler below, so a case
    // can test both ways to fail.
    if (setup.failure == Failure::environment && setup.environment_answers_at_once)
        return setup.environment_answer;
    interrupt_at(Stage::environment);
    // The folder's name is copied now, since the caller's string need not live until the answer.
    // It ends up in the browser's entry, for loader_discarded to name.
    call_later(done, [data = utf8(data)](auto* done) {
        if (runtime->setup.failure == Failure::environment) {
            done->lpVtbl->Invoke(done, runtime->setup.environment_answer, nullptr);
            return;
        }
        auto* environment = reinterpret_cast<ICoreWebView2Environment*>(make_environment(data));
        // Held only while the handler runs and released after it, as for the controller: a backend
        // that keeps the environment must add its own reference.
        ++object_of(environment)->references;
        done->lpVtbl->Invoke(done, S_OK, environment);
        environment->lpVtbl->Release(environment);
    });
    return S_OK;
}

} // namespace

// Untyped, as an address looked up in a DLL would be. The loader seam has to cast it back to the
// exact signature and calling convention of the function.
void* available_version_function() {
    return reinterpret_cast<void*>(&available_version);
}
void* create_environment_function() {
    return reinterpret_cast<void*>(&create_environment);
}
void loader_discarded() {
    log("(loader folder removed)");
    // Counted on each call, so a case can tell whether the folder was removed, and how often. The
    // check below looks only at whether a browser has exited: closing the controller is not
    // enough, and each browser still running adds its own problem.
    ++runtime->record.discarded;
    // The user-data folders are inside it.
    for (const auto& browser : runtime->browsers)
        if (!browser.exited)
            runtime->record.problems.push_back(
                "the loader's folder was removed while a browser process still used " +
                browser.data);
}

} // namespace runtime_double
