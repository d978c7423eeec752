// The runtime double's objects, written against the SDK's C interface: every
// object's table starts with every slot answering E_NOTIMPL (and being
// logged), and only the methods the backend uses are filled in by name.
#define CINTERFACE
#include "runtime_double.h"

#include <shellapi.h>

#include "WebView2.h"

#include <cstdio>
#include <deque>
#include <functional>
#include <map>
#include <memory>

namespace runtime_double {
namespace {

using Clock = std::chrono::steady_clock;

// With a length of -1 the API counts the terminating null as well, so "ab" measures 3 and the
// string gets 2 characters. The second call then writes all 3 bytes, its null landing on the one
// the string already ends with. A null pointer gives an empty string, which the callers rely on
// for optional texts.
std::string utf8(const wchar_t* text) {
    if (!text)
        return {};
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

// The inverse of utf8, with the same arithmetic on the terminating null. It works from c_str(), so
// a text with a null inside is cut off there.
std::wstring wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? size - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    return out;
}

// COM's rule for returned strings: the callee allocates with CoTaskMemAlloc and the caller frees
// with CoTaskMemFree. Each getter that returns a string uses this, so the backend owns what it
// receives. The extra element in both the size and the copy is the terminating null.
LPWSTR allocated(const std::string& text) {
    const std::wstring w = wide(text);
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
    std::copy(w.c_str(), w.c_str() + w.size() + 1, out);
    return out;
}

// --- The double's state -----------------------------------------------------

struct Object;

// All that one case knows. begin creates it, the free functions and table methods reach it through
// the global pointer below, and finish reads it for the final checks. finish returns a reference
// into it, so it has to outlive that call.
struct Runtime {
    Setup setup;
    Record record;
    Clock::time_point started;
    HWND queue = nullptr;  // the runtime's events arrive through this window
    HWND window = nullptr; // the backend's window, from controller creation
    // Raised and lowered by in_handler. The hooks, Close and the ShellExecuteExW replacement read
    // it to refuse what may not happen while a handler is on the stack.
    int depth = 0;         // handlers running now
    // First in, first out, with one run_event message posted to the queue window for each entry.
    std::deque<std::function<void()>> events;
    // Owns each object until the end of the case, even once its count has fallen to zero.
    // Interface pointers therefore stay valid after the last Release, an extra Release can still
    // be reported by name, and finish can examine the counts.
    std::vector<std::unique_ptr<Object>> objects;
    DWORD thread = 0; // every object belongs to the thread that began the case
    // script_added turns true when the completion handler is about to run, not when the script is
    // handed over, so Navigate also checks that the backend waited for the completion. closed is
    // set by the controller's Close alone.
    bool script_added = false, navigated = false, closed = false;
    bool controller_made = false, controller_visible = false;
    bool moved_unnotified = false; // the parent moved, the web view not yet told
    // Each is set by the controller call concerned, but only if it comes after the window's first
    // show. finish wants both once the window has been shown.
    bool bounds_after_show = false, notified_after_show = false;
    bool completed = false;      // the first navigation's NavigationCompleted
    bool browser_exited = false; // BrowserProcessExited raised
    // Null until controller_later has made the controller. release may dereference it without a
    // test because it first asks for closed, which only a controller's own Close can set.
    ICoreWebView2Controller* controller = nullptr;
    HANDLE finished = nullptr; // set once run has returned
    // Index into setup.page of the step to run next. It moves on only after a step is done, so a
    // wait that is not yet satisfied finds the same step again.
    std::size_t next_step = 0;
    HHOOK message_hook = nullptr, window_hook = nullptr, call_hook = nullptr;
    // Registered handlers, by event name; the double holds one reference each.
    std::multimap<std::string, IUnknown*> handlers;
    // Patterns as the backend registered them. request tries each of them, and an address that
    // matches none passes the backend by.
    std::vector<std::wstring> filters;
    bool filter_all_kinds = false;
    std::wstring background; // the colour variable at controller creation
};
// Null until begin has run. Nothing here tests it, so begin must come before the loader functions
// or any other entry point is used.
Runtime* runtime = nullptr;

// Declared ahead because log refuses calls from the wrong thread, while refuse itself prints what
// log has collected.
[[noreturn]] void refuse(const std::string& what);

// The call is recorded before the thread is checked, so a refused call is also the last one in the
// printed list. The order of the entries matters to the record: Navigate derives
// calls_before_navigate from the length of this list.
void log(std::string call) {
    runtime->record.calls.push_back(std::move(call));
    // The runtime's objects are single threaded.
    if (GetCurrentThreadId() != runtime->thread)
        refuse("called from a thread other than the one that made the runtime's objects: " +
               runtime->record.calls.back());
}

// The case's one refused registration (Failure::registration).
bool refused(const char* call) {
    return runtime->setup.failure == Failure::registration && runtime->setup.refused == call;
}

// Ends the whole test process instead of returning an error, for breaches after which going on
// makes no sense. Milder findings go to record.problems and let the case continue.
[[noreturn]] void refuse(const std::string& what) {
    std::fprintf(stderr, "runtime double: %s\ncalls so far:\n", what.c_str());
    const auto& calls = runtime->record.calls;
    // Only the last 30 calls are printed: with 45 recorded the loop starts at 15, with 12 recorded
    // it starts at 0.
    for (std::size_t i = calls.size() > 30 ? calls.size() - 30 : 0; i < calls.size(); ++i)
        std::fprintf(stderr, "  %s\n", calls[i].c_str());
    // TerminateProcess skips the C library's normal shutdown, so buffered output has to be written
    // out first.
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    // TerminateProcess is not declared as a function that does not return. The endless loop keeps
    // the promise of [[noreturn]] whatever the compiler assumes.
    for (;;) {
    }
}

// --- Events: posted to the window thread, run one at a time -----------------

constexpr UINT run_event = WM_APP + 40, tripwire = WM_APP + 41;

// Nothing runs here. The event waits until the window thread takes the message, so a call that
// posts its completion has returned to the backend before that completion arrives, as with the
// asynchronous methods of the real runtime.
void post(std::function<void()> event) {
    runtime->events.push_back(std::move(event));
    PostMessageW(runtime->queue, run_event, 0, 0);
}

// Runs a handler of the backend as the runtime does: counted, so that what
// may not happen inside it is seen, and with a message waiting so that a
// nested message loop shows itself at once instead of blocking.
template <typename Call> void in_handler(Call call) {
    // If the handler starts a message loop, that loop takes this message while depth is above zero
    // and on_message_taken refuses. If it does not, the message is taken later at depth zero and
    // queue_procedure drops it.
    PostMessageW(runtime->queue, tripwire, 0, 0);
    ++runtime->depth;
    call();
    --runtime->depth;
}

// The queue window's procedure, run whenever the thread dispatches messages. One message runs one
// event, so the backend's own messages get their turn between two events.
LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_event && !runtime->events.empty()) {
        // The event leaves the queue before it runs, so if messages are dispatched while it is
        // running, the next event is found and not this one a second time.
        auto event = std::move(runtime->events.front());
        runtime->events.pop_front();
        event();
        return 0;
    }
    if (message == tripwire)
        return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}

// A WH_GETMESSAGE hook is called when GetMessage or PeekMessage is about to hand over a message.
// With a handler still on the stack, that can only come from a loop started beneath it. A negative
// code must be passed on without being looked at, which holds for the two hooks below as well.
LRESULT CALLBACK on_message_taken(int code, WPARAM wparam, LPARAM lparam) {
    if (code >= 0 && runtime->depth > 0)
        refuse("a message loop ran inside a handler of the web view");
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// HCBT_DESTROYWND arrives before the window is destroyed, so the refusal comes while the window
// still exists. The hook covers every window of the thread, not just the backend's main one.
LRESULT CALLBACK on_window_change(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_DESTROYWND && runtime->depth > 0)
        refuse("a window was destroyed inside a handler of the web view");
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// A WH_CALLWNDPROC hook sees messages that are sent, before the window procedure gets them.
// WM_SHOWWINDOW and WM_MOVE come this way and would pass the message hook above unnoticed.
LRESULT CALLBACK on_window_message(int code, WPARAM wparam, LPARAM lparam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
    // A nonzero wParam means the window is being shown and not hidden. Only the first show counts,
    // and only from controller creation on, since runtime->window is null before that. The log
    // entry places the show among the backend's calls.
    if (code >= 0 && sent->message == WM_SHOWWINDOW && sent->wParam &&
        sent->hwnd == runtime->window && !runtime->record.shown) {
        runtime->record.shown = true;
        runtime->record.to_show = Clock::now() - runtime->started;
        log("(the window is shown)");
    }
    // Seen before the window's own procedure: a notification it sends in
    // answer clears the flag again.
    if (code >= 0 && sent->message == WM_MOVE && sent->hwnd == runtime->window &&
        runtime->controller_made && !runtime->closed)
        runtime->moved_unnotified = true;
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

// Rules that hold between two of the page's steps.
void check_between_steps() {
    // The hook sets the flag when the window moves and NotifyParentWindowPositionChanged clears
    // it. If it is still set when the next step begins, the notification did not follow the move.
    // Clearing it here makes one missed move give one problem, not one for each later step.
    if (runtime->moved_unnotified) {
        runtime->record.problems.push_back(
            "the parent window moved and NotifyParentWindowPositionChanged did not follow");
        runtime->moved_unnotified = false;
    }
}

// --- ShellExecuteExW, replaced in the program's import table ----------------

BOOL WINAPI fake_shell_execute(SHELLEXECUTEINFOW* info) {
    // Opening an address is allowed inside a handler, but not with SEE_MASK_NOASYNC, which makes
    // the call wait for the launch to finish and may run messages meanwhile. The handler's caller
    // would be re-entered.
    if (runtime->depth > 0 && (info->fMask & SEE_MASK_NOASYNC))
        refuse("ShellExecuteExW with SEE_MASK_NOASYNC inside a handler of the web view");
    // With no buffer the function returns the size needed, terminating null included, or zero if
    // the variable does not exist. The test is thus for presence, and a variable set to an empty
    // text counts as set. A started program would inherit it.
    if (GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", nullptr, 0))
        runtime->record.problems.push_back(
            "a program was started with the background variable set");
    runtime->record.opened.push_back(utf8(info->lpFile));
    log("ShellExecuteExW " + utf8(info->lpFile));
    // ShellExecuteExW reports success with an hInstApp above 32, so a caller that checks this
    // field instead of the return value sees success too.
    info->hInstApp = reinterpret_cast<HINSTANCE>(42);
    return TRUE; // nothing is started: the address has reached the opener
}

// Overwrites the address through which the program's own code calls an imported function. Only the
// main module's table is changed: calls from other DLLs, or through an address from
// GetProcAddress, still reach the real function. If the program does not import the function, the
// walk ends with nothing changed.
void replace_import(const char* dll, const char* function, void* replacement) {
    // Offsets in the image headers are relative to the load address, so each of them is added to
    // this base before it is followed.
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    // The descriptor list has no count; an entry whose Name is zero ends it.
    for (; import->Name; ++import) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + import->Name), dll) != 0)
            continue;
        // Two parallel arrays: the first still names each import after loading, while the loader
        // has overwritten the second with addresses. They advance together, so the name found at
        // one index tells which address slot to replace.
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            // An import by ordinal carries a number and no name, so there is nothing to compare
            // and its data must not be read as a name.
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* by_name =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(by_name->Name), function) != 0)
                continue;
            DWORD was = 0;
            // The address table may lie in read-only memory. The page is made writable for this
            // one store and then given back its earlier protection; the last argument of the
            // second call is there because the API insists on a place for the old value.
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &was);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), was, &was);
        }
    }
}

// --- Objects: one table per kind, every slot E_NOTIMPL until filled ---------

struct Object {
    // More than a label for messages: release compares it with "controller" and "web view", so
    // renaming those objects would keep the browser's exit from being raised.
    std::string name;
    // What query answers to. Leaving out the later interfaces makes the object look like one from
    // an older runtime.
    std::vector<const IID*> iids;
    long references = 0; // held by the backend
    // Objects are destroyed through pointers to this base although each is a Made with its own
    // state, which needs a virtual destructor.
    virtual ~Object() = default;
};

// An interface pointer is the address of Face::table, and the owning object's pointer lies just
// before it. On 64-bit, with a Face at 0x100, object is at 0x100 and table at 0x108; the backend
// holds 0x108, and taking 8 away leads back to the object.
Object* object_of(void* self) {
    // The table pointer comes first in each concrete object (see `make`).
    return *reinterpret_cast<Object**>(static_cast<BYTE*>(self) - sizeof(void*));
}

Object* view_face_object();

// An interface pointer: the table, preceded by its object.
struct Face {
    // Must stay directly in front of table, since object_of steps back by exactly one pointer.
    Object* object;
    const void* table;
};

// The same pointer serves each interface an object knows, because the SDK's numbered interfaces
// extend one another and the table is laid out for the newest. Success adds a reference, which the
// caller has to release; failure leaves the out parameter null.
HRESULT STDMETHODCALLTYPE query(void* self, REFIID iid, void** out) {
    Object* object = object_of(self);
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (IsEqualIID(iid, IID_IUnknown))
        *out = self;
    for (const IID* known : object->iids)
        if (IsEqualIID(iid, *known))
            *out = self;
    if (!*out)
        return E_NOINTERFACE;
    ++object->references;
    return S_OK;
}

ULONG STDMETHODCALLTYPE add_ref(void* self) {
    return ULONG(++object_of(self)->references);
}

void browser_exits_once();

// Only counts; the object itself stays in runtime->objects. An unbalanced Release ends the test
// here, at the call that causes it.
ULONG STDMETHODCALLTYPE release(void* self) {
    Object* object = object_of(self);
    if (--object->references < 0)
        refuse("the " + object->name + " was released more often than it was held");
    // The browser process ends once the web view is closed and let go of.
    if (object->references == 0 && runtime->closed &&
        (object->name == "controller" || object->name == "web view") &&
        object_of(runtime->controller)->references == 0 &&
        (!view_face_object() || view_face_object()->references == 0))
        browser_exits_once();
    return ULONG(object->references);
}

// Stands in every slot that is not filled in. It takes no parameters although the methods do,
// which works where the caller cleans up the stack, as in the x64 calling convention. The log
// entry cannot tell which method was called, but its place in the list narrows it down.
HRESULT STDMETHODCALLTYPE not_implemented() {
    log("(a method the double does not implement: E_NOTIMPL)");
    return E_NOTIMPL;
}

// Treats a C interface table as the plain array of function pointers it is, so an interface of any
// length is covered without naming its methods. The result is returned by value: callers fill in
// their methods and keep it in a static, because objects hold the table's address.
template <typename Vtbl> Vtbl stub_table() {
    Vtbl table;
    auto** slots = reinterpret_cast<void**>(&table);
    for (std::size_t i = 0; i < sizeof table / sizeof(void*); ++i)
        slots[i] = reinterpret_cast<void*>(&not_implemented);
    // Each COM interface begins with QueryInterface, AddRef and Release, in this order.
    slots[0] = reinterpret_cast<void*>(&query);
    slots[1] = reinterpret_cast<void*>(&add_ref);
    slots[2] = reinterpret_cast<void*>(&release);
    return table;
}

// Joins an object to its interface face and to the data its methods need. state_of finds its way
// from the interface pointer back to that data.
template <typename T> struct Made : Object {
    Face face{};
    T state;
};

// A new object of the double, not yet handed out.
template <typename Interface, typename T>
std::pair<Interface*, T*> make(const void* table, std::string name, std::vector<const IID*> iids,
                               T state = {}) {
    auto made = std::make_unique<Made<T>>();
    made->name = std::move(name);
    made->iids = std::move(iids);
    made->state = std::move(state);
    // The face points back at the object that contains it. That is sound because the object lives
    // on the heap and stays put when its unique_ptr moves into the list.
    made->face = {made.get(), table};
    Made<T>* raw = made.get();
    runtime->objects.push_back(std::move(made));
    // The caller gets the address of the table field, which is what a COM interface pointer is,
    // and a pointer to the state. The count is still zero: hand or an explicit increment adds the
    // first reference when the backend receives the object.
    return {reinterpret_cast<Interface*>(&raw->face.table), &raw->state};
}

// The cast is unchecked, so T must be the state type the object was made with. Each table is used
// with one state type only, which keeps this true.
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
    // The backend may release its own reference as soon as the asynchronous call returns, so one
    // is held until the handler has run. It is given back outside in_handler: whatever the
    // handler's destruction sets off does not count as happening inside a handler.
    handler->lpVtbl->AddRef(handler);
    post([handler, call] {
        in_handler([&] { call(handler); });
        handler->lpVtbl->Release(handler);
    });
}

// --- Settings ---------------------------------------------------------------

struct NoState {};

// Settings are only logged, not stored. SETTING(IsScriptEnabled) fills put_IsScriptEnabled, and
// turning it off then logs "settings.IsScriptEnabled = off". The lambda captures nothing, so it
// converts to the plain function pointer the slot needs.
#define SETTING(Name)                                                                              \
    t.put_##Name = [](ICoreWebView2Settings6*, BOOL on) -> HRESULT {                               \
        log(std::string("settings." #Name " = ") + (on ? "on" : "off"));                           \
        return S_OK;                                                                               \
    }

// Builds a new object at each call while the table is built once. Settings that are not listed
// keep answering E_NOTIMPL, so a backend that starts to use another one needs a line here.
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
        SETTING(AreBrowserAcceleratorKeysEnabled);
        SETTING(IsPasswordAutosaveEnabled);
        SETTING(IsGeneralAutofillEnabled);
        SETTING(IsPinchZoomEnabled);
        SETTING(IsSwipeNavigationEnabled);
        return t;
    }();
    return make<ICoreWebView2Settings6, NoState>(
               &table, "settings",
               {&IID_ICoreWebView2Settings, &IID_ICoreWebView2Settings2,
                &IID_ICoreWebView2Settings3, &IID_ICoreWebView2Settings4,
                &IID_ICoreWebView2Settings5, &IID_ICoreWebView2Settings6})
        .first;
}

// --- Requests and responses -------------------------------------------------

struct RequestState {
    std::string address;
};
struct ResponseState {
    // Holds a reference from create_response until request has read the stream; it is null for an
    // answer without a body.
    IStream* body = nullptr;
    int status = 0;
    std::string reason, headers;
};
struct RequestArgsState {
    ICoreWebView2WebResourceRequest* request = nullptr;
    // The args keep their own reference to the answer, so the backend can release its response
    // right after put_Response.
    ICoreWebView2WebResourceResponse* response = nullptr;
};

ICoreWebView2WebResourceRequest* make_request(const std::string& address) {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2WebResourceRequestVtbl>();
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

// After Close the controller's and the web view's methods fail.
bool after_close(const std::string& call) {
    // Each method logs its call before asking here, so a call after Close leaves two entries: the
    // call itself and the one saying that it fails. The caller then returns ERROR_INVALID_STATE as
    // an HRESULT.
    if (!runtime->closed)
        return false;
    log("(after Close: fails) " + call);
    return true;
}

// Only opaque or fully transparent colours: anything else is E_INVALIDARG.
HRESULT colour_answer(const char* call, COREWEBVIEW2_COLOR colour) {
    char text[96];
    // Written as alpha, red, green, blue: an opaque colour with red 8, green 12 and blue 19 is
    // logged as FF080C13 and accepted, while the same colour with alpha 128 is logged and then
    // answered with E_INVALIDARG.
    std::snprintf(text, sizeof text, "%s %02X%02X%02X%02X", call, colour.A, colour.R, colour.G,
                  colour.B);
    log(text);
    return colour.A == 0 || colour.A == 255 ? S_OK : E_INVALIDARG;
}

HRESULT STDMETHODCALLTYPE create_response(ICoreWebView2Environment10*, IStream* body, int status,
                                          LPCWSTR reason, LPCWSTR headers,
                                          ICoreWebView2WebResourceResponse** out) {
    static const auto table = stub_table<ICoreWebView2WebResourceResponseVtbl>();
    log("environment.CreateWebResourceResponse " + std::to_string(status));
    // This failure strikes only answers that carry a body. The backend can still answer without
    // one, and a caught request must be answered in any case.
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

// Reads from the stream's current position until a read fails or brings nothing. A body of 10000
// bytes arrives as 4096, 4096 and 1808, and the fourth read, with zero bytes, ends the loop.
std::string read_all(IStream* stream) {
    std::string out;
    if (!stream)
        return out;
    char buffer[4096];
    ULONG got = 0;
    while (SUCCEEDED(stream->lpVtbl->Read(stream, buffer, sizeof buffer, &got)) && got)
        out.append(buffer, got);
    return out;
}

bool wildcard(const wchar_t* pattern, const wchar_t* text) {
    if (!*pattern)
        return !*text;
    // A star matches any run of characters, the empty one included: either the pattern goes on
    // without it, or it swallows one character and stays. "ab*" against "abc" first tries the
    // empty rest against "c", fails, swallows the "c" and succeeds at the end of both. Other
    // characters must be equal, case included.
    if (*pattern == L'*')
        return wildcard(pattern + 1, text) || (*text && wildcard(pattern, text + 1));
    return *text && *pattern == *text && wildcard(pattern + 1, text + 1);
}

template <typename Args, typename Call> void raise(const char* event, Args* args, Call call) {
    // Handlers under one event name run in the order they were added. The range stays valid while
    // they run: adding to a multimap does not disturb its iterators, and Close, which clears the
    // map, is refused inside a handler. Callers read what the handlers decided from the args'
    // state afterwards.
    const auto range = runtime->handlers.equal_range(event);
    for (auto it = range.first; it != range.second; ++it) {
        auto* handler = it->second;
        in_handler([&] { call(handler, args); });
    }
}

// Set by make_view. Like the two below it lives outside Runtime, and it must be set before an
// event is raised that passes it as sender.
ICoreWebView2* view_face = nullptr; // the sender of every event
ICoreWebView2Environment* environment_face = nullptr;
// Separate from runtime->handlers because the controller's Close releases and clears those,
// whereas this event is due only after Close. finish releases these.
std::vector<IUnknown*> exit_handlers; // BrowserProcessExited, kept past Close

// Null as long as no view exists, so release can ask whether there is a view to wait for.
Object* view_face_object() {
    return view_face ? object_of(view_face) : nullptr;
}

// The page (or the navigation) asks for an address: the filter decides
// whether the backend sees it, and a caught request must get an answer.
void request(const std::string& address) {
    const std::wstring w = wide(address);
    bool caught = false;
    for (const auto& filter : runtime->filters)
        caught = caught || wildcard(filter.c_str(), w.c_str());
    if (!caught) {
        // An address outside the filters raises no event and is only noted, so a test can tell
        // which addresses would have gone to the network.
        runtime->record.passed.push_back(address);
        return;
    }
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2WebResourceRequestedEventArgsVtbl>();
        t.get_Request = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                           ICoreWebView2WebResourceRequest** out) -> HRESULT {
            log("request args.get_Request");
            *out = hand(state_of<RequestArgsState>(self).request);
            return S_OK;
        };
        t.put_Response = [](ICoreWebView2WebResourceRequestedEventArgs* self,
                            ICoreWebView2WebResourceResponse* response) -> HRESULT {
            log("request args.put_Response");
            auto& state = state_of<RequestArgsState>(self);
            // A second answer replaces the first, whose reference is given back; otherwise finish
            // would report a response still held.
            if (state.response)
                state.response->lpVtbl->Release(state.response);
            response->lpVtbl->AddRef(response);
            state.response = response;
            return S_OK;
        };
        return t;
    }();
    // The request and its args start with no references. The backend gains one on the request
    // through get_Request and must release it, or finish reports it by its address.
    auto [args, state] = make<ICoreWebView2WebResourceRequestedEventArgs, RequestArgsState>(
        &table, "request event args", {&IID_ICoreWebView2WebResourceRequestedEventArgs},
        RequestArgsState{make_request(address), nullptr});
    raise("WebResourceRequested", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2WebResourceRequestedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
    // The answer must be there when the handlers have returned. There is no support for answering
    // later: the args' deferral method is one of those that answer E_NOTIMPL.
    if (!state->response) {
        runtime->record.problems.push_back("a caught request went on unanswered: " + address);
        return;
    }
    auto& answer = state_of<ResponseState>(state->response);
    // The body is read only now, after the handler has returned, so a stream that stops being
    // readable when the handler ends shows up as a missing body.
    runtime->record.served.push_back(
        {address, answer.status, answer.reason, answer.headers, read_all(answer.body)});
    if (answer.body)
        answer.body->lpVtbl->Release(answer.body);
    // The backend may still hold the response object. Clearing the pointer keeps a stream that has
    // been given back from being read again through it.
    answer.body = nullptr;
    state->response->lpVtbl->Release(state->response);
    state->response = nullptr;
}

// --- Navigation, messages, new windows, process failure ---------------------

struct NavigationState {
    std::string address;
    // Starts as FALSE, so a navigation goes ahead unless a handler cancels it. navigation looks at
    // it once all handlers have run.
    BOOL cancel = FALSE;
};

struct CompletedState {
    BOOL success;
    COREWEBVIEW2_WEB_ERROR_STATUS status;
};

// NavigationCompleted: the page has loaded (with body.onload), or has not.
void navigation_completed(bool success, COREWEBVIEW2_WEB_ERROR_STATUS status) {
    // Shared by three endings: a cancelled navigation, the aborted connection of a failing case,
    // and a page that has loaded. Only the two arguments differ, and a handler has to ask the args
    // which ending it was.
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
        t.get_NavigationId = [](ICoreWebView2NavigationCompletedEventArgs*,
                                UINT64* out) -> HRESULT {
            *out = 1;
            return S_OK;
        };
        return t;
    }();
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
    // Nothing is filled in for either kind of args: handlers get the event itself, and each
    // further question is logged and answered with E_NOTIMPL.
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
    auto* loaded_args =
        make<ICoreWebView2DOMContentLoadedEventArgs, NoState>(
            &loaded, "document loaded args", {&IID_ICoreWebView2DOMContentLoadedEventArgs})
            .first;
    raise("DOMContentLoaded", loaded_args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2DOMContentLoadedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2*>(view_face), args);
    });
}

// Runs the events in the browser's order: NavigationStarting, the document's own request,
// ContentLoading, DOMContentLoaded. It returns whether the navigation went ahead. Success is not
// reported here; the caller raises NavigationCompleted separately, which lets a case delay it.
bool navigation(const std::string& address) {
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
    raise("NavigationStarting", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2NavigationStartingEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
    // Decided before request is called, so a cancelled address appears neither among the served
    // nor among the passed ones.
    if (state->cancel) {
        log("(navigation cancelled) " + address);
        // A cancelled navigation completes too, without success.
        navigation_completed(false, COREWEBVIEW2_WEB_ERROR_STATUS_OPERATION_CANCELED);
        return false;
    }
    log("(navigation allowed) " + address);
    request(address);
    content_loaded();
    return true;
}

struct MessageState {
    std::string source, text;
    // Tells a page that sent a string from one that sent some other JSON value; only the former
    // can be read as a string.
    bool is_string;
};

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
            // As in the real runtime, a message that is not a string is refused with E_INVALIDARG.
            // The out parameter is already null then, so the backend has nothing to free.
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
    // Whether the user's own act asked for the window, which a handler can query. next_step passes
    // false when the step's source is "script".
    BOOL user = TRUE;
    BOOL handled = FALSE;
};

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
    // An unhandled request makes the runtime open a window of its own, so the backend has to set
    // Handled whatever it does with the address.
    if (!state->handled)
        runtime->record.problems.push_back("a new window was opened for " + address);
}

struct FailedState {
    COREWEBVIEW2_PROCESS_FAILED_KIND kind;
};

// The names are those a test's step may use. An unknown one makes at() throw, so a misspelt step
// does not pass unnoticed.
void process_fails(const std::string& which) {
    static const std::map<std::string, COREWEBVIEW2_PROCESS_FAILED_KIND> kinds = {
        {"browser", COREWEBVIEW2_PROCESS_FAILED_KIND_BROWSER_PROCESS_EXITED},
        {"render", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_EXITED},
        {"unresponsive", COREWEBVIEW2_PROCESS_FAILED_KIND_RENDER_PROCESS_UNRESPONSIVE},
        {"frame", COREWEBVIEW2_PROCESS_FAILED_KIND_FRAME_RENDER_PROCESS_EXITED},
        {"gpu", COREWEBVIEW2_PROCESS_FAILED_KIND_GPU_PROCESS_EXITED}};
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2ProcessFailedEventArgsVtbl>();
        t.get_ProcessFailedKind = [](ICoreWebView2ProcessFailedEventArgs* self,
                                     COREWEBVIEW2_PROCESS_FAILED_KIND* kind) -> HRESULT {
            log("process failed args.get_ProcessFailedKind");
            *kind = state_of<FailedState>(self).kind;
            return S_OK;
        };
        return t;
    }();
    log("(process failed) " + which);
    auto* args = make<ICoreWebView2ProcessFailedEventArgs, FailedState>(
                     &table, "process failed args", {&IID_ICoreWebView2ProcessFailedEventArgs},
                     FailedState{kinds.at(which)})
                     .first;
    raise("ProcessFailed", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2ProcessFailedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, view_face, args);
    });
    // The browser's other processes go with it; the order of the two events
    // is not fixed.
    if (which == "browser")
        browser_exits_once();
}

// BrowserProcessExited, once every process is gone and the files released.
void browser_exits_once() {
    // Three paths lead here: the last release after Close, a failing browser process, and a
    // controller that could not be made. A case may take two of them, and the flag lets the event
    // through once. With browser_lingers it does not come at all, which tests a backend that waits
    // for it.
    if (runtime->browser_exited || runtime->setup.browser_lingers)
        return;
    runtime->browser_exited = true;
    // Posted because release can call this from deep inside the backend's own code, where a direct
    // call would enter its handler in the middle of letting go.
    post([] {
        static const auto table = stub_table<ICoreWebView2BrowserProcessExitedEventArgsVtbl>();
        log("(browser process exited)");
        auto* args =
            make<ICoreWebView2BrowserProcessExitedEventArgs, NoState>(
                &table, "browser exited args", {&IID_ICoreWebView2BrowserProcessExitedEventArgs})
                .first;
        for (IUnknown* handler : exit_handlers) {
            auto* h = reinterpret_cast<ICoreWebView2BrowserProcessExitedEventHandler*>(handler);
            in_handler([&] { h->lpVtbl->Invoke(h, environment_face, args); });
        }
    });
}

struct FocusState {
    COREWEBVIEW2_MOVE_FOCUS_REASON reason;
    BOOL handled = FALSE;
};
// Holds one debt at a time. tab_out sets it, a MoveFocus with the same reason pays it, and finish
// reports it if it is still open.
COREWEBVIEW2_MOVE_FOCUS_REASON focus_owed{}; // a MoveFocus the backend still owes
bool owes_focus = false;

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
    // Any text other than "next" counts as backwards.
    const auto reason = direction == "next" ? COREWEBVIEW2_MOVE_FOCUS_REASON_NEXT
                                            : COREWEBVIEW2_MOVE_FOCUS_REASON_PREVIOUS;
    auto [args, state] = make<ICoreWebView2MoveFocusRequestedEventArgs, FocusState>(
        &table, "focus args", {&IID_ICoreWebView2MoveFocusRequestedEventArgs}, FocusState{reason});
    // Noted before the event is raised, because the handler may call MoveFocus straight away. Set
    // afterwards, the debt would stay open although it had been paid.
    owes_focus = true;
    focus_owed = reason;
    raise("MoveFocusRequested", args, [](IUnknown* handler, auto* args) {
        auto* h = reinterpret_cast<ICoreWebView2MoveFocusRequestedEventHandler*>(handler);
        h->lpVtbl->Invoke(h, reinterpret_cast<ICoreWebView2Controller*>(runtime->controller), args);
    });
    if (!state->handled)
        runtime->record.problems.push_back("the focus was let out of the web view (" + direction +
                                           ")");
}

// The outer size, frame included, so snapping and restoring are compared by what the user sees.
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
    // A step that was posted before the controller was closed can still arrive afterwards; it is
    // dropped, and no further one is posted.
    if (runtime->closed || runtime->next_step >= runtime->setup.page.size())
        return;
    const Step step = runtime->setup.page[runtime->next_step];
    const std::string own = "https://fendrake.example/index.html";
    // Waiting is not an act of the page, and the missing notification may still come meanwhile.
    // The check is left to the next real step, or to finish.
    if (step.kind != Step::wait_for)
        check_between_steps();
    switch (step.kind) {
    case Step::wait_for: {
        bool seen = false;
        // Any script run since the case began counts, not only those since the previous step, so a
        // wait for a text that was already seen passes at once.
        for (const auto& script : runtime->record.scripts)
            seen = seen || script.find(step.text) != std::string::npos;
        if (!seen) {
            if (Clock::now() - runtime->started > std::chrono::seconds(120))
                refuse("the page waited in vain for a script with: " + step.text);
            // The same step is tried again through the queue, not in a loop, so the backend's
            // messages are dispatched between two tries; without that the awaited script might not
            // come at all. The pause keeps the retries from using up the processor.
            Sleep(5);
            post(next_step);
            return;
        }
        break;
    }
    case Step::expect_shown:
        // IsWindowVisible promises only a nonzero value, hence the comparison with FALSE before
        // the two truths are compared. Any text other than "yes" expects a hidden window.
        if ((IsWindowVisible(runtime->window) != FALSE) != (step.text == "yes"))
            runtime->record.problems.push_back("the window's visibility is not '" + step.text +
                                               "' at step " + std::to_string(runtime->next_step));
        break;
    case Step::message:
        // Without a source of its own the message comes from the page's own address. A step with
        // another source checks how the backend treats a foreign sender.
        web_message(step.source.empty() ? own : step.source, step.text, true);
        break;
    case Step::json_message:
        web_message(own, step.text, false);
        break;
    case Step::request:
        request(step.text);
        break;
    case Step::navigate:
        navigation(step.text);
        break;
    case Step::new_window:
        new_window(step.text, step.source != "script");
        break;
    case Step::process_fails:
        process_fails(step.text);
        break;
    case Step::completes:
        runtime->completed = true;
        navigation_completed(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
        break;
    case Step::move: {
        RECT r{};
        GetWindowRect(runtime->window, &r);
        // SWP_NOSIZE makes the zero width and height meaningless. WM_MOVE is sent during this
        // call, so the flag for the missing notification is raised, and possibly cleared again,
        // before it returns; a window at 100,100 should then be at 140,130.
        SetWindowPos(runtime->window, nullptr, r.left + 40, r.top + 30, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        RECT after{};
        GetWindowRect(runtime->window, &after);
        if (after.left != r.left + 40 || after.top != r.top + 30)
            runtime->record.problems.push_back("the window did not move");
        break;
    }
    case Step::snap: {
        // As Snap does: half the screen's width, its whole height.
        const SIZE before = window_size();
        SetWindowPos(runtime->window, nullptr, 0, 0, GetSystemMetrics(SM_CXSCREEN) / 2,
                     GetSystemMetrics(SM_CYSCREEN), SWP_NOZORDER | SWP_NOACTIVATE);
        // The window is expected to hold its size against the request. The result is carried along
        // with "and", so one change of size in any step stays on record.
        runtime->record.size_kept = runtime->record.size_kept && same(before, window_size());
        break;
    }
    case Step::minimise_restore: {
        const SIZE before = window_size();
        ShowWindow(runtime->window, SW_MINIMIZE);
        // Read between the two calls, as the backend must have hidden the controller by the time
        // ShowWindow returns. Hiding it by a message posted for later would be noticed as a
        // failure.
        runtime->record.hidden_while_minimised =
            runtime->record.hidden_while_minimised && !runtime->controller_visible;
        ShowWindow(runtime->window, SW_RESTORE);
        runtime->record.size_kept = runtime->record.size_kept && same(before, window_size());
        if (!runtime->controller_visible)
            runtime->record.problems.push_back("the web view stayed hidden after the restore");
        break;
    }
    case Step::tab_out:
        tab_out(step.text);
        break;
    }
    // Each step gets its own event, so messages the backend posted during this one are dispatched
    // before the next begins.
    ++runtime->next_step;
    post(next_step);
}

// --- The web view -----------------------------------------------------------

template <typename Handler>
HRESULT add_handler(const char* event, Handler* handler, EventRegistrationToken* token,
                    const char* owner = "view") {
    // The owner and the event together form the name that setup.refused is compared with, such as
    // "view.add_NavigationStarting". A refused registration is logged all the same, but takes no
    // reference and leaves the token untouched.
    const std::string call = std::string(owner) + ".add_" + event;
    log(call);
    if (refused(call.c_str()))
        return E_FAIL;
    handler->lpVtbl->AddRef(handler);
    runtime->handlers.emplace(event, reinterpret_cast<IUnknown*>(handler));
    // The count after the insertion, so the first handler gets 1. No removal method is filled in,
    // so the value is not needed to find the handler again.
    token->value = INT64(runtime->handlers.size());
    return S_OK;
}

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
            const bool fails = runtime->setup.failure == Failure::script;
            // The flag is set before the handler is invoked because the backend may call Navigate
            // from inside it, and Navigate refuses without the script.
            call_later(done, [fails](auto* done) {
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
        t.add_DOMContentLoaded = [](ICoreWebView2_22*,
                                    ICoreWebView2DOMContentLoadedEventHandler* handler,
                                    EventRegistrationToken* token) {
            return add_handler("DOMContentLoaded", handler, token);
        };
        t.AddWebResourceRequestedFilter = [](ICoreWebView2_22*, LPCWSTR uri,
                                             COREWEBVIEW2_WEB_RESOURCE_CONTEXT) -> HRESULT {
            log("view.AddWebResourceRequestedFilter " + utf8(uri));
            // Both filter methods are refused under this one name, so a case can refuse the filter
            // without knowing which method the backend picks.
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
            if (refused("view.AddWebResourceRequestedFilter"))
                return E_FAIL;
            runtime->filters.push_back(uri);
            // The last registration decides. finish expects it to be true if the page was
            // navigated and the interface with this method was on offer.
            runtime->filter_all_kinds = kinds == COREWEBVIEW2_WEB_RESOURCE_REQUEST_SOURCE_KINDS_ALL;
            return S_OK;
        };
        t.Navigate = [](ICoreWebView2_22*, LPCWSTR uri) -> HRESULT {
            log("view.Navigate " + utf8(uri));
            if (!runtime->script_added)
                refuse("navigated before the shell's script was added");
            // Otherwise the page's first requests go to the network.
            if (runtime->filters.empty() || !runtime->handlers.count("WebResourceRequested"))
                refuse("navigated before the request filter and its handler were added");
            // Only the first navigation counts; a negative value means that none has been
            // recorded. The Navigate entry is already in the list, hence the subtraction: with 12
            // entries, 11 calls came before it.
            if (runtime->record.calls_before_navigate < 0)
                runtime->record.calls_before_navigate = int(runtime->record.calls.size()) - 1;
            runtime->navigated = true;
            post([address = utf8(uri)] {
                // Runs after Navigate has returned. A cancelled first navigation has already
                // reported its own completion, so the page's steps do not start.
                if (!navigation(address))
                    return;
                // The document has been requested and its content events raised by now; the
                // navigation breaks off only afterwards. No step of the page follows.
                if (runtime->setup.failure == Failure::navigation)
                    return post([] {
                        navigation_completed(false,
                                             COREWEBVIEW2_WEB_ERROR_STATUS_CONNECTION_ABORTED);
                    });
                const auto& page = runtime->setup.page;
                // A page with its own "completes" step decides itself when loading ends, so that
                // steps can run before the completion. Otherwise the completion is posted here,
                // ahead of the first step.
                if (std::none_of(page.begin(), page.end(),
                                 [](const Step& s) { return s.kind == Step::completes; }))
                    post([] {
                        runtime->completed = true;
                        navigation_completed(true, COREWEBVIEW2_WEB_ERROR_STATUS_UNKNOWN);
                    });
                post(next_step);
            });
            return S_OK;
        };
        t.ExecuteScript = [](ICoreWebView2_22*, LPCWSTR script,
                             ICoreWebView2ExecuteScriptCompletedHandler* done) -> HRESULT {
            log("view.ExecuteScript");
            if (runtime->closed)
                runtime->record.problems.push_back(
                    "a script was run after the controller was closed");
            if (after_close("view.ExecuteScript"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            // Step::wait_for searches this list, so a script counts as seen from the call on,
            // before its completion handler has run.
            runtime->record.scripts.push_back(utf8(script));
            // The handler is optional and may be null. When it is given, the result is the JSON
            // text null, as for a script that yields no value.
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
    // Drops the last of the 22 entries, ICoreWebView2_22, which brings the filter method with
    // request source kinds. A query for it then gives E_NOINTERFACE, and the backend has to fall
    // back to the older filter.
    if (!runtime->setup.source_kinds)
        iids.resize(21);
    auto* view = make<ICoreWebView2_22, NoState>(&table, "web view", iids).first;
    view_face = reinterpret_cast<ICoreWebView2*>(view);
    return view;
}

// --- Controller and its options ---------------------------------------------

struct OptionsState {
    bool background_set = false;
};

ICoreWebView2Controller4* make_controller() {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2Controller4Vtbl>();
        t.get_CoreWebView2 = [](ICoreWebView2Controller4*, ICoreWebView2** out) -> HRESULT {
            log("controller.get_CoreWebView2");
            // The caller receives a reference of its own to the one view. make_view must have run
            // before, which controller_later sees to.
            ++object_of(view_face)->references;
            *out = view_face;
            return S_OK;
        };
        t.put_Bounds = [](ICoreWebView2Controller4*, RECT bounds) -> HRESULT {
            log("controller.put_Bounds " + std::to_string(bounds.right - bounds.left) + "x" +
                std::to_string(bounds.bottom - bounds.top));
            if (after_close("controller.put_Bounds"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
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
            // A MoveFocus with another reason is accepted but does not pay the debt: after Tab
            // past the last control the focus has to come back with "next", at the page's
            // beginning.
            if (owes_focus && reason == focus_owed)
                owes_focus = false;
            return S_OK;
        };
        t.NotifyParentWindowPositionChanged = [](ICoreWebView2Controller4*) -> HRESULT {
            log("controller.NotifyParentWindowPositionChanged");
            if (after_close("controller.NotifyParentWindowPositionChanged"))
                return HRESULT_FROM_WIN32(ERROR_INVALID_STATE);
            runtime->moved_unnotified = false;
            runtime->notified_after_show = runtime->notified_after_show || runtime->record.shown;
            return S_OK;
        };
        t.add_MoveFocusRequested = [](ICoreWebView2Controller4*,
                                      ICoreWebView2MoveFocusRequestedEventHandler* handler,
                                      EventRegistrationToken* token) {
            return add_handler("MoveFocusRequested", handler, token, "controller");
        };
        t.Close = [](ICoreWebView2Controller4*) -> HRESULT {
            log("controller.Close");
            if (runtime->depth > 0)
                refuse("the controller was closed inside a handler of the web view");
            if (runtime->closed)
                runtime->record.problems.push_back("the controller was closed twice");
            // Set before the handlers are released. Their destruction may let go of the view or
            // the controller, and release raises the browser's exit only if it finds this flag
            // set.
            runtime->closed = true;
            // The runtime lets go of the event handlers with the browser.
            for (auto& [event, handler] : runtime->handlers)
                handler->lpVtbl->Release(handler);
            // The references are gone, so the entries must go too; otherwise finish would release
            // the same handlers a second time.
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

void controller_later(HWND window,
                      ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) {
    // From here on the hooks recognise the backend's window. What it did earlier, showing itself
    // included, is not recorded.
    runtime->window = window;
    wchar_t colour[32] = L"";
    // Taken at the call, not when the completion runs, so the backend may remove the variable as
    // soon as creation has begun. finish compares the value if no controller options were on
    // offer.
    GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", colour, 32);
    runtime->background = colour;
    call_later(done, [](auto* done) {
        if (runtime->setup.failure == Failure::controller) {
            done->lpVtbl->Invoke(done, E_FAIL, nullptr);
            browser_exits_once(); // nothing keeps the browser running
            return;
        }
        // The view comes first because the backend is likely to ask the controller for it from
        // inside the completion handler.
        make_view();
        auto* controller = reinterpret_cast<ICoreWebView2Controller*>(make_controller());
        runtime->controller = controller;
        runtime->controller_made = true;
        runtime->controller_visible = true;  // a new controller is visible
        // Lent only for the length of the call. A backend that wants to keep the controller has to
        // add its own reference, or the count is back at zero when Invoke is over.
        ++object_of(controller)->references; // the runtime's own while it calls
        done->lpVtbl->Invoke(done, S_OK, controller);
        controller->lpVtbl->Release(controller);
    });
}

ICoreWebView2Environment10* make_environment() {
    static const auto table = [] {
        auto t = stub_table<ICoreWebView2Environment10Vtbl>();
        t.CreateCoreWebView2Controller =
            [](ICoreWebView2Environment10*, HWND window,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) -> HRESULT {
            log("environment.CreateCoreWebView2Controller");
            controller_later(window, done);
            return S_OK;
        };
        t.CreateWebResourceResponse = create_response;
        t.add_BrowserProcessExited = [](ICoreWebView2Environment10*,
                                        ICoreWebView2BrowserProcessExitedEventHandler* handler,
                                        EventRegistrationToken* token) -> HRESULT {
            log("environment.add_BrowserProcessExited");
            if (refused("environment.add_BrowserProcessExited"))
                return E_FAIL;
            // Kept until finish, and counted from 1 like the tokens of the view's handlers but in
            // a list of its own.
            handler->lpVtbl->AddRef(handler);
            exit_handlers.push_back(reinterpret_cast<IUnknown*>(handler));
            token->value = INT64(exit_handlers.size());
            return S_OK;
        };
        t.CreateCoreWebView2ControllerOptions =
            [](ICoreWebView2Environment10*, ICoreWebView2ControllerOptions** out) -> HRESULT {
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
            [](ICoreWebView2Environment10*, HWND window, ICoreWebView2ControllerOptions*,
               ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* done) -> HRESULT {
            log("environment.CreateCoreWebView2ControllerWithOptions");
            // The options object is not consulted: its colour was judged when it was set, and from
            // here both ways of creating a controller are the same.
            controller_later(window, done);
            return S_OK;
        };
        return t;
    }();
    // Without controller options the environment admits only to its first version, so query
    // refuses each later interface. The backend then has to pass the colour through the
    // environment variable.
    std::vector<const IID*> iids = {&IID_ICoreWebView2Environment};
    if (runtime->setup.controller_options)
        iids = {&IID_ICoreWebView2Environment,  &IID_ICoreWebView2Environment2,
                &IID_ICoreWebView2Environment3, &IID_ICoreWebView2Environment4,
                &IID_ICoreWebView2Environment5, &IID_ICoreWebView2Environment6,
                &IID_ICoreWebView2Environment7, &IID_ICoreWebView2Environment8,
                &IID_ICoreWebView2Environment9, &IID_ICoreWebView2Environment10};
    auto* environment =
        make<ICoreWebView2Environment10, NoState>(&table, "environment", iids).first;
    environment_face = reinterpret_cast<ICoreWebView2Environment*>(environment);
    return environment;
}

// --- The loader's two functions ---------------------------------------------

HRESULT STDAPICALLTYPE available_version(PCWSTR, LPWSTR* version) {
    // The version is a fixed text, so a runtime counts as installed in every case. The caller
    // frees the string.
    log("loader.GetAvailableCoreWebView2BrowserVersionString");
    *version = allocated("140.0.0.0");
    return S_OK;
}

HRESULT STDAPICALLTYPE
create_environment(PCWSTR, PCWSTR data, ICoreWebView2EnvironmentOptions*,
                   ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* done) {
    log("loader.CreateCoreWebView2EnvironmentWithOptions" +
        std::string(data ? " (data folder)" : ""));
    // The runtime's objects live in a single-threaded apartment.
    APTTYPE type{};
    APTTYPEQUALIFIER qualifier{};
    // This fails when COM has not been initialised on the calling thread. Both refusals come as
    // the direct return value, and the completion handler is not called then.
    if (FAILED(CoGetApartmentType(&type, &qualifier)))
        return CO_E_NOTINITIALIZED;
    if (type != APTTYPE_STA && type != APTTYPE_MAINSTA)
        return RPC_E_CHANGED_MODE;
    // The completion waits in the queue until the backend dispatches messages. A failing case
    // therefore reports its error here, through the handler, after the call itself has returned
    // S_OK.
    call_later(done, [](auto* done) {
        if (runtime->setup.failure == Failure::environment) {
            done->lpVtbl->Invoke(done, HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND), nullptr);
            return;
        }
        auto* environment = reinterpret_cast<ICoreWebView2Environment*>(make_environment());
        // Held for the call only, as with the controller: the backend adds its own reference if it
        // wants to keep the environment.
        ++object_of(environment)->references;
        done->lpVtbl->Invoke(done, S_OK, environment);
        environment->lpVtbl->Release(environment);
    });
    return S_OK;
}

} // namespace

// Handed out as an untyped address, so the caller must cast it back to the loader function's exact
// signature before calling it.
void* available_version_function() {
    return reinterpret_cast<void*>(&available_version);
}
void* create_environment_function() {
    return reinterpret_cast<void*>(&create_environment);
}
// Counts the removals, so a test can tell a folder removed once from one removed twice or not at
// all.
void loader_discarded() {
    log("(loader folder removed)");
    ++runtime->record.discarded;
}

// Must run on the thread that will run the backend's window: that thread becomes the owner of the
// objects, the hooks watch it alone, and the queue window's messages arrive there.
void begin(Setup setup) {
    runtime = new Runtime;
    runtime->setup = std::move(setup);
    runtime->started = Clock::now();
    runtime->thread = GetCurrentThreadId();
    // A manual-reset event, not set at first. Once finish has set it, it stays set, whether or not
    // the watching thread has begun to wait.
    runtime->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A start that ends nowhere leaves a process no one can see, and a shown
    // window that no longer answers is no better: the case fails instead of
    // hanging.
    CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            // A thread of its own can still act when the window thread is blocked. After 45
            // seconds without finish it reports how far the page got and ends the process with the
            // same exit code as refuse.
            if (WaitForSingleObject(runtime->finished, 45000) == WAIT_TIMEOUT) {
                std::fprintf(stderr,
                             "runtime double: run has not returned; the window is %s (at the "
                             "page's step %zu)\n",
                             IsWindowVisible(runtime->window) ? "shown" : "still hidden",
                             runtime->next_step);
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
            return 0;
        },
        nullptr, 0, nullptr);
    WNDCLASSW queue_class{};
    queue_class.lpfnWndProc = queue_procedure;
    queue_class.hInstance = GetModuleHandleW(nullptr);
    queue_class.lpszClassName = L"RuntimeDoubleQueue";
    RegisterClassW(&queue_class);
    // A message-only window: it has no place on the screen and gets no broadcasts, but posted
    // messages reach it through whichever loop the backend runs on this thread.
    runtime->queue = CreateWindowExW(0, queue_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                     nullptr, queue_class.hInstance, nullptr);
    const DWORD thread = GetCurrentThreadId();
    // Hooks for a thread of the same process need no module handle, hence the null. Other threads,
    // such as the watching one, are not observed.
    runtime->message_hook = SetWindowsHookExW(WH_GETMESSAGE, on_message_taken, nullptr, thread);
    runtime->window_hook = SetWindowsHookExW(WH_CBT, on_window_change, nullptr, thread);
    runtime->call_hook = SetWindowsHookExW(WH_CALLWNDPROC, on_window_message, nullptr, thread);
    replace_import("shell32.dll", "ShellExecuteExW", reinterpret_cast<void*>(&fake_shell_execute));
}

const Record& finish() {
    // Comes first, so the watching thread cannot end the process while the checks below are
    // running.
    SetEvent(runtime->finished);
    // Catches a move made in the last step, after which no further step began that would have
    // looked.
    check_between_steps();
    if (owes_focus)
        runtime->record.problems.push_back(
            "the focus was not moved back into the web view at the other end");
    // A window that was not shown owes neither call. A shown one owes both, made after the show;
    // calls before it do not count.
    if (runtime->record.shown && !(runtime->bounds_after_show && runtime->notified_after_show))
        runtime->record.problems.push_back("the first show was not followed by the controller's "
                                           "bounds and NotifyParentWindowPositionChanged");
    // Handlers are released before the reference counts are examined, because a handler may itself
    // hold one of the runtime's objects, which would then be reported as still held.
    for (IUnknown* handler : exit_handlers)
        handler->lpVtbl->Release(handler);
    exit_handlers.clear();
    UnhookWindowsHookEx(runtime->message_hook);
    UnhookWindowsHookEx(runtime->window_hook);
    UnhookWindowsHookEx(runtime->call_hook);
    // Handlers still registered (a controller never closed) go as the
    // runtime's last references would.
    for (auto& [event, handler] : runtime->handlers)
        handler->lpVtbl->Release(handler);
    runtime->handlers.clear();
    // Everything lent to the backend should be back by now. The names in the messages, such as a
    // request with its address, lead to the object that was kept.
    for (const auto& object : runtime->objects)
        if (object->references != 0)
            runtime->record.problems.push_back("the " + object->name + " still holds " +
                                               std::to_string(object->references) +
                                               " reference(s) after run returned");
    // A null window means that creation of a controller was not reached, so there was no moment at
    // which the colour had to be set. Otherwise the text read then must match exactly, alpha
    // first.
    if (!runtime->setup.controller_options && runtime->window && runtime->background != L"FF080C13")
        runtime->record.problems.push_back("without controller options the colour was not in the "
                                           "environment at controller creation");
    if (GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", nullptr, 0))
        runtime->record.problems.push_back("the background variable is still set after run");
    // Checked only if the view offered the newer filter method; a backend left with the older one
    // cannot choose the source kinds.
    if (runtime->navigated && !runtime->filter_all_kinds && runtime->setup.source_kinds)
        runtime->record.problems.push_back("the filter does not cover every request source kind");
    // A reference into the case's state, which finish does not free, so the caller can read the
    // record afterwards. It remains the record of this case even after another begin.
    return runtime->record;
}

} // namespace runtime_double
