// The runtime double's COM plumbing: objects whose tables start with every
// slot answering E_NOTIMPL (and being logged), reference counts, the call
// log, and the queue through which the runtime's events reach the window
// thread.
#include "double_parts.h"

#include <cstdio>

namespace runtime_double {

// A null pointer gives an empty string, as does text that cannot be converted.
std::string utf8(const wchar_t* text) {
    if (!text)
        return {};
    // With -1 as the length the size counts the terminator: "ab" gives 3, so the string gets 2
    // characters and the second call's terminator falls on the string's own.
    const int size = WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size > 0 ? size - 1 : 0, '\0');
    WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
    return out;
}

std::wstring wide(const std::string& text) {
    const int size = MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, nullptr, 0);
    std::wstring out(size > 0 ? size - 1 : 0, L'\0');
    MultiByteToWideChar(CP_UTF8, 0, text.c_str(), -1, out.data(), size);
    return out;
}

// The one extra element is for the terminator, which the copy takes from c_str() along with the
// text.
LPWSTR allocated(const std::string& text) {
    const std::wstring w = wide(text);
    auto* out = static_cast<LPWSTR>(CoTaskMemAlloc((w.size() + 1) * sizeof(wchar_t)));
    std::copy(w.c_str(), w.c_str() + w.size() + 1, out);
    return out;
}

Runtime* runtime = nullptr;
ICoreWebView2* view_face = nullptr;
std::vector<std::pair<std::size_t, IUnknown*>> exit_handlers;
COREWEBVIEW2_MOVE_FOCUS_REASON focus_owed{};
bool owes_focus = false;

void log(std::string call) {
    // Recorded before the thread is checked, so that a refusal can quote this call and its list
    // ends with it.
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

[[noreturn]] void refuse(const std::string& what) {
    std::fprintf(stderr, "runtime double: %s\ncalls so far:\n", what.c_str());
    const auto& calls = runtime->record.calls;
    // The last 30 calls at most: of 42 the loop starts at 12. The comparison comes first because
    // the subtraction is unsigned and would wrap for a shorter log.
    for (std::size_t i = calls.size() > 30 ? calls.size() - 30 : 0; i < calls.size(); ++i)
        std::fprintf(stderr, "  %s\n", calls[i].c_str());
    // TerminateProcess runs no destructors and flushes no C streams, so the report has to leave
    // before it.
    std::fflush(stderr);
    TerminateProcess(GetCurrentProcess(), 3);
    // TerminateProcess is not declared as not returning; the loop keeps the promise of
    // [[noreturn]].
    for (;;) {
    }
}

// --- Events: posted to the window thread, run one at a time -----------------

namespace {
constexpr UINT run_event = WM_APP + 40, tripwire = WM_APP + 41;

LRESULT CALLBACK queue_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
    if (message == run_event && !runtime->events.empty()) {
        // The event leaves the queue before it runs. It may post others or run a nested message
        // loop, and a run_event dispatched there must find the next event, not this one again.
        auto event = std::move(runtime->events.front());
        runtime->events.pop_front();
        event();
        return 0;
    }
    if (message == tripwire)
        return 0;
    return DefWindowProcW(window, message, wparam, lparam);
}
} // namespace

void post(std::function<void()> event) {
    // One message for each event, with the event queued first, so they run in the order they were
    // posted.
    runtime->events.push_back(std::move(event));
    PostMessageW(runtime->queue, run_event, 0, 0);
}

void post_tripwire() {
    PostMessageW(runtime->queue, tripwire, 0, 0);
}

HWND make_queue_window() {
    WNDCLASSW queue_class{};
    queue_class.lpfnWndProc = queue_procedure;
    queue_class.hInstance = GetModuleHandleW(nullptr);
    queue_class.lpszClassName = L"RuntimeDoubleQueue";
    RegisterClassW(&queue_class);
    // A message-only window: it is not shown and gets no broadcasts, but posted messages and
    // timers reach it through the thread's message loop.
    return CreateWindowExW(0, queue_class.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                           queue_class.hInstance, nullptr);
}

// --- Objects ----------------------------------------------------------------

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
    // Counted on success alone; a failed query leaves the caller null and nothing to release.
    ++object->references;
    return S_OK;
}

ULONG STDMETHODCALLTYPE add_ref(void* self) {
    return ULONG(++object_of(self)->references);
}

namespace {
Object* view_face_object() {
    // Until there is a web view the face is null, and object_of would read memory in front of it.
    return view_face ? object_of(view_face) : nullptr;
}
} // namespace

ULONG STDMETHODCALLTYPE release(void* self) {
    Object* object = object_of(self);
    // Nothing is freed at zero: runtime->objects still owns the object, so one release too many
    // can be counted below zero and reported by name.
    if (--object->references < 0)
        refuse("the " + object->name + " was released more often than it was held");
    // The browser process ends once the web view is closed and let go of,
    // or, for an environment that never had one, once the environment is.
    if (object->references == 0 && runtime->closed &&
        (object->name == "controller" || object->name == "web view") &&
        object_of(runtime->controller)->references == 0 &&
        (!view_face_object() || view_face_object()->references == 0))
        browser_exits(runtime->live_browser);
    if (object->references == 0 && object->name == "environment") {
        // An environment's state is the index of its browser. If a controller was made or begun,
        // the browser's end hangs on the controller and web view above instead.
        const std::size_t which = state_of<std::size_t>(self);
        if (!runtime->browsers[which].has_controller && which != runtime->exits_later)
            browser_exits(which);
    }
    return ULONG(object->references);
}

HRESULT STDMETHODCALLTYPE not_implemented() {
    // Unfilled slots share this function, so the entry cannot name the method; the calls logged
    // before it show where it happened.
    log("(a method the double does not implement: E_NOTIMPL)");
    return E_NOTIMPL;
}

} // namespace runtime_double
