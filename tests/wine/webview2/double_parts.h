// The runtime double's inside, shared by its files: the state of one case,
// the COM plumbing every object of the double is made with
// (com_plumbing.cpp), the runtime's objects (runtime_objects.cpp), the events
// it raises (raised_events.cpp) and the rules it checks (checked_rules.cpp).
// Written against the SDK's C interface.
#pragma once

#define CINTERFACE
#include "runtime_double.h"

#include "WebView2.h"

#include <atomic>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace runtime_double {

using Clock = std::chrono::steady_clock;

// The one limit of a case: run must have returned by then. A page step that
// waits (Step::wait_for) waits until then too, and the watchdog names it.
constexpr std::chrono::seconds case_limit{45};

std::string utf8(const wchar_t* text);
std::wstring wide(const std::string& text);
LPWSTR allocated(const std::string& text); // CoTaskMemAlloc'd, for the backend to free

// --- The double's state -----------------------------------------------------

struct Object;

struct Runtime {
    Setup setup;
    Record record;
    Clock::time_point started;
    HWND queue = nullptr;  // the runtime's events arrive through this window
    HWND window = nullptr; // the backend's window, from controller creation
    int depth = 0;         // handlers running now
    std::deque<std::function<void()>> events;
    std::vector<std::unique_ptr<Object>> objects;
    DWORD thread = 0; // every object belongs to the thread that began the case
    bool script_added = false, navigated = false, closed = false;
    bool controller_made = false, controller_visible = false;
    bool moved_unnotified = false; // the parent moved, the web view not yet told
    bool bounds_after_show = false, notified_after_show = false;
    bool completed = false; // the first navigation's NavigationCompleted
    std::string document;   // the address loaded last, for same-document navigations
    ICoreWebView2Controller* controller = nullptr;
    HANDLE finished = nullptr;              // set once run has returned
    std::atomic<std::size_t> next_step = 0; // read by the watchdog too
    HHOOK message_hook = nullptr, window_hook = nullptr, call_hook = nullptr;
    // Registered handlers, by event name; the double holds one reference each.
    std::multimap<std::string, IUnknown*> handlers;
    std::vector<std::wstring> filters;
    bool filter_all_kinds = false;
    std::wstring background; // the colour variable at controller creation
    // A controller being made: answered later, or with E_ABORT at once when
    // its parent window is destroyed first.
    ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* pending_controller = nullptr;
    void* spent_environment = nullptr; // its runtime version was removed (Failure::controller_once)
    // One browser process per environment, each on the user-data folder its
    // environment was made with.
    struct Browser {
        std::string data;
        ICoreWebView2Environment* environment = nullptr;
        bool has_controller = false; // made, or being made
        bool exiting = false;        // on its way out: BrowserProcessExited is posted
        bool exited = false;         // gone, the data folder released
    };
    std::vector<Browser> browsers;
    std::size_t live_browser = 0;  // the browser of the controller made, or being made
    std::size_t exits_later = ~0u; // the spent environment's, after the next controller
    bool interrupted = false;      // the case's Setup::interrupted_at has come
    bool key_pressed = false;      // input has reached the shown page
    bool keyboard_in_view = false; // MoveFocus reached a visible controller since it was hidden
    bool hold_focus = false;       // focus changes are held back (Step::focus_first)
    bool accelerator_keys = true, external_drop = true; // the runtime's defaults
    int toggles_after_show = 0; // IsVisible FALSE then TRUE on a shown, not minimised window
    bool hidden_after_show = false;
};
extern Runtime* runtime;

extern ICoreWebView2* view_face; // the sender of every event
// BrowserProcessExited handlers, kept past Close, with their environment's browser.
extern std::vector<std::pair<std::size_t, IUnknown*>> exit_handlers;
extern COREWEBVIEW2_MOVE_FOCUS_REASON focus_owed; // a MoveFocus the backend still owes
extern bool owes_focus;

// Logs a call into the runtime, and checks that it came from the right thread.
void log(std::string call);
// The case's one refused registration (Failure::registration).
bool refused(const char* call);
// Ends the case at once: the backend did what the runtime does not support.
[[noreturn]] void refuse(const std::string& what);

// --- Events: posted to the window thread, run one at a time -----------------

void post(std::function<void()> event);
// The window that runs posted events.
HWND make_queue_window();

// Runs a handler of the backend as the runtime does: counted, so that what
// may not happen inside it is seen, and with a message waiting so that a
// nested message loop shows itself at once instead of blocking.
void post_tripwire();
template <typename Call> void in_handler(Call call) {
    post_tripwire();
    ++runtime->depth;
    call();
    --runtime->depth;
}

// --- Objects: one table per kind, every slot E_NOTIMPL until filled ---------

struct Object {
    std::string name;
    std::vector<const IID*> iids;
    long references = 0; // held by the backend
    virtual ~Object() = default;
};

inline Object* object_of(void* self) {
    // The table pointer comes first in each concrete object (see `make`).
    return *reinterpret_cast<Object**>(static_cast<BYTE*>(self) - sizeof(void*));
}

// An interface pointer: the table, preceded by its object.
struct Face {
    Object* object;
    const void* table;
};

HRESULT STDMETHODCALLTYPE query(void* self, REFIID iid, void** out);
ULONG STDMETHODCALLTYPE add_ref(void* self);
ULONG STDMETHODCALLTYPE release(void* self);
HRESULT STDMETHODCALLTYPE not_implemented();

template <typename Vtbl> Vtbl stub_table() {
    Vtbl table;
    auto** slots = reinterpret_cast<void**>(&table);
    for (std::size_t i = 0; i < sizeof table / sizeof(void*); ++i)
        slots[i] = reinterpret_cast<void*>(&not_implemented);
    slots[0] = reinterpret_cast<void*>(&query);
    slots[1] = reinterpret_cast<void*>(&add_ref);
    slots[2] = reinterpret_cast<void*>(&release);
    return table;
}

template <typename T> struct Made : Object {
    Face face{};
    T state;
};

struct NoState {};

// A new object of the double, not yet handed out.
template <typename Interface, typename T>
std::pair<Interface*, T*> make(const void* table, std::string name, std::vector<const IID*> iids,
                               T state = {}) {
    auto made = std::make_unique<Made<T>>();
    made->name = std::move(name);
    made->iids = std::move(iids);
    made->state = std::move(state);
    made->face = {made.get(), table};
    Made<T>* raw = made.get();
    runtime->objects.push_back(std::move(made));
    return {reinterpret_cast<Interface*>(&raw->face.table), &raw->state};
}

template <typename T> T& state_of(void* self) {
    return static_cast<Made<T>*>(object_of(self))->state;
}

// Hands an object to the backend through an out parameter: one reference.
template <typename Interface> Interface* hand(Interface* face) {
    ++object_of(face)->references;
    return face;
}

// Keeps one of the backend's handlers until `call` has run it later.
template <typename Handler, typename Call> void call_later(Handler* handler, Call call) {
    handler->lpVtbl->AddRef(handler);
    post([handler, call] {
        in_handler([&] { call(handler); });
        handler->lpVtbl->Release(handler);
    });
}

// Runs every handler registered for `event`, one after another.
template <typename Args, typename Call> void raise(const char* event, Args* args, Call call) {
    const auto range = runtime->handlers.equal_range(event);
    for (auto it = range.first; it != range.second; ++it) {
        auto* handler = it->second;
        in_handler([&] { call(handler, args); });
    }
}

// --- The runtime's objects (runtime_objects.cpp) ----------------------------

struct ResponseState {
    IStream* body = nullptr;
    int status = 0;
    std::string reason, headers;
};
struct RequestArgsState {
    ICoreWebView2WebResourceRequest* request = nullptr;
    ICoreWebView2WebResourceResponse* response = nullptr;
};
ICoreWebView2WebResourceRequest* make_request(const std::string& address);

// The variables through which a process's environment steers the runtime.
extern const std::vector<std::string> steering_variables;
// A problem for each of them still set, at `when`.
void check_no_steering_variables(const char* when);
// The parent window of a controller being made is destroyed.
void parent_destroyed(HWND window);

// --- The events it raises (raised_events.cpp) -------------------------------

void request(const std::string& address);
void navigation_completed(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status);
bool navigation(const std::string& address);
// Browser `which` ends; BrowserProcessExited follows, raised to the handlers
// of every environment on its user-data folder.
void browser_exits(std::size_t which);
// The window is closed or the session ends here, when the case says so.
void interrupt_at(Stage stage);
// The backend's window `main`, once it exists.
HWND main_window();
void next_step(); // the page's next step, after the one before has returned

// --- The rules it checks (checked_rules.cpp) --------------------------------

void check_between_steps();

} // namespace runtime_double
