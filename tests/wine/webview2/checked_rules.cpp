// The rules the runtime double checks beside its objects' own: hooks on the
// window thread that end the case when a handler of the web view runs a
// message loop or destroys a window, ShellExecuteExW replaced in the
// program's import table, the rules that hold between two of the page's
// steps, the watchdog, and what must hold once run has returned.
#include "double_parts.h"

#include <commctrl.h>
#include <shellapi.h>

#include <cstdio>

namespace runtime_double {
namespace {

LRESULT CALLBACK on_message_taken(int code, WPARAM wparam, LPARAM lparam) {
    if (code >= 0 && runtime->depth > 0)
        refuse("a message loop ran inside a handler of the web view");
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK on_window_change(int code, WPARAM wparam, LPARAM lparam) {
    if (code == HCBT_DESTROYWND && runtime->depth > 0)
        refuse("a window was destroyed inside a handler of the web view");
    if (code == HCBT_DESTROYWND)
        parent_destroyed(reinterpret_cast<HWND>(wparam));
    if ((code == HCBT_SETFOCUS || code == HCBT_ACTIVATE) && runtime->hold_focus)
        return 1; // prevented
    return CallNextHookEx(nullptr, code, wparam, lparam);
}

LRESULT CALLBACK on_window_message(int code, WPARAM wparam, LPARAM lparam) {
    const auto* sent = reinterpret_cast<const CWPSTRUCT*>(lparam);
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
} // namespace

// Rules that hold between two of the page's steps.
void check_between_steps() {
    if (runtime->moved_unnotified) {
        runtime->record.problems.push_back(
            "the parent window moved and NotifyParentWindowPositionChanged did not follow");
        runtime->moved_unnotified = false;
    }
}

namespace {

// --- ShellExecuteExW, replaced in the program's import table ----------------

BOOL WINAPI fake_shell_execute(SHELLEXECUTEINFOW* info) {
    if (runtime->depth > 0 && (info->fMask & SEE_MASK_NOASYNC))
        refuse("ShellExecuteExW with SEE_MASK_NOASYNC inside a handler of the web view");
    if (GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", nullptr, 0))
        runtime->record.problems.push_back(
            "a program was started with the background variable set");
    runtime->record.opened.push_back(utf8(info->lpFile));
    log("ShellExecuteExW " + utf8(info->lpFile));
    info->hInstApp = reinterpret_cast<HINSTANCE>(42);
    return TRUE; // nothing is started: the address has reached the opener
}

// --- GetTokenInformation, replaced in the program's import table ------------

// Every Wine process has an elevated token, and an elevated run opens
// nothing without an unelevated desktop shell: the double runs the program
// as an ordinary user's, whose opens are its own (ShellExecuteExW above).
using GetTokenInformationFunction = BOOL(WINAPI*)(HANDLE, TOKEN_INFORMATION_CLASS, LPVOID, DWORD,
                                                  PDWORD);
GetTokenInformationFunction real_get_token_information = nullptr;

BOOL WINAPI fake_get_token_information(HANDLE token, TOKEN_INFORMATION_CLASS kind, LPVOID out,
                                       DWORD size, PDWORD needed) {
    if (kind != TokenElevation || size < sizeof(TOKEN_ELEVATION))
        return real_get_token_information(token, kind, out, size, needed);
    static_cast<TOKEN_ELEVATION*>(out)->TokenIsElevated = 0;
    if (needed)
        *needed = sizeof(TOKEN_ELEVATION);
    return TRUE;
}

// Returns what the slot held before.
void* replace_import(const char* dll, const char* function, void* replacement) {
    void* was_there = nullptr;
    auto* base = reinterpret_cast<BYTE*>(GetModuleHandleW(nullptr));
    const auto* dos = reinterpret_cast<IMAGE_DOS_HEADER*>(base);
    const auto* nt = reinterpret_cast<IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
    const auto& directory = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
    auto* import = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + directory.VirtualAddress);
    for (; import->Name; ++import) {
        if (lstrcmpiA(reinterpret_cast<char*>(base + import->Name), dll) != 0)
            continue;
        auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->OriginalFirstThunk);
        auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + import->FirstThunk);
        for (; names->u1.AddressOfData; ++names, ++slots) {
            if (IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal))
                continue;
            const auto* by_name =
                reinterpret_cast<IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
            if (lstrcmpA(reinterpret_cast<const char*>(by_name->Name), function) != 0)
                continue;
            DWORD was = 0;
            VirtualProtect(&slots->u1.Function, sizeof(void*), PAGE_READWRITE, &was);
            was_there = reinterpret_cast<void*>(slots->u1.Function);
            slots->u1.Function = reinterpret_cast<ULONG_PTR>(replacement);
            VirtualProtect(&slots->u1.Function, sizeof(void*), was, &was);
        }
    }
    return was_there;
}

// --- The task dialog, found through GetProcAddress --------------------------

// The program finds the task dialog at run time (comctl32 is not a known
// DLL): its GetProcAddress is replaced, and hands out this one, which records
// the dialog and answers as if OK were pressed.
HRESULT WINAPI fake_task_dialog(const TASKDIALOGCONFIG* dialog, int* button, int* radio,
                                BOOL* checked) {
    // A modal dialog runs a message loop: never inside a handler.
    if (runtime->depth > 0)
        refuse("a dialog was shown inside a handler of the web view");
    const std::string shown = utf8(dialog->pszWindowTitle) + ": " + utf8(dialog->pszContent);
    runtime->record.dialogs.push_back(shown);
    log("TaskDialogIndirect " + utf8(dialog->pszWindowTitle));
    if (button)
        *button = IDOK;
    if (radio)
        *radio = 0;
    if (checked)
        *checked = FALSE;
    return S_OK;
}

using GetProcAddressFunction = FARPROC(WINAPI*)(HMODULE, LPCSTR);
GetProcAddressFunction real_get_proc_address = nullptr;

FARPROC WINAPI fake_get_proc_address(HMODULE module, LPCSTR name) {
    if (HIWORD(reinterpret_cast<ULONG_PTR>(name)) && lstrcmpA(name, "TaskDialogIndirect") == 0)
        return reinterpret_cast<FARPROC>(reinterpret_cast<void*>(&fake_task_dialog));
    return real_get_proc_address(module, name);
}
} // namespace

void begin(Setup setup) {
    runtime = new Runtime;
    runtime->setup = std::move(setup);
    runtime->started = Clock::now();
    runtime->thread = GetCurrentThreadId();
    runtime->finished = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    // A start that ends nowhere leaves a process no one can see, and a shown
    // window that no longer answers is no better: the case fails instead of
    // hanging.
    CreateThread(
        nullptr, 0,
        [](void*) -> DWORD {
            const auto limit = std::chrono::milliseconds(case_limit).count();
            if (WaitForSingleObject(runtime->finished, DWORD(limit)) == WAIT_TIMEOUT) {
                const std::size_t at = runtime->next_step;
                const auto& page = runtime->setup.page;
                const bool waiting = at < page.size() && page[at].kind == Step::wait_for;
                std::fprintf(stderr,
                             "runtime double: run has not returned within %lld s; the window is "
                             "%s (at the page's step %zu%s%s)\n",
                             static_cast<long long>(case_limit.count()),
                             IsWindowVisible(runtime->window) ? "shown" : "still hidden", at,
                             waiting ? ", waiting for a script with: " : "",
                             waiting ? page[at].text.c_str() : "");
                std::fflush(stderr);
                TerminateProcess(GetCurrentProcess(), 3);
            }
            return 0;
        },
        nullptr, 0, nullptr);
    runtime->queue = make_queue_window();
    const DWORD thread = GetCurrentThreadId();
    runtime->message_hook = SetWindowsHookExW(WH_GETMESSAGE, on_message_taken, nullptr, thread);
    runtime->window_hook = SetWindowsHookExW(WH_CBT, on_window_change, nullptr, thread);
    runtime->call_hook = SetWindowsHookExW(WH_CALLWNDPROC, on_window_message, nullptr, thread);
    replace_import("shell32.dll", "ShellExecuteExW", reinterpret_cast<void*>(&fake_shell_execute));
    real_get_token_information = reinterpret_cast<GetTokenInformationFunction>(
        replace_import("advapi32.dll", "GetTokenInformation",
                       reinterpret_cast<void*>(&fake_get_token_information)));
    if (!real_get_token_information)
        refuse("the program does not import GetTokenInformation: its elevation cannot be set");
    real_get_proc_address = reinterpret_cast<GetProcAddressFunction>(replace_import(
        "kernel32.dll", "GetProcAddress", reinterpret_cast<void*>(&fake_get_proc_address)));
    if (!real_get_proc_address)
        refuse("the program does not import GetProcAddress: the task dialog cannot be watched");
    // What a parent process may have left in the environment.
    for (const auto& [name, value] : runtime->setup.inherited)
        SetEnvironmentVariableA(name.c_str(), value.c_str());
}

const Record& finish() {
    SetEvent(runtime->finished);
    check_between_steps();
    if (owes_focus)
        runtime->record.problems.push_back(
            "the focus was not moved back into the web view at the other end");
    if (runtime->record.shown && runtime->toggles_after_show != 1)
        runtime->record.problems.push_back(
            "the first show was not followed by one toggle of the controller's visibility (" +
            std::to_string(runtime->toggles_after_show) + " toggles)");
    if (runtime->record.shown && !(runtime->bounds_after_show && runtime->notified_after_show))
        runtime->record.problems.push_back("the first show was not followed by the controller's "
                                           "bounds and NotifyParentWindowPositionChanged");
    if (runtime->controller_made && !runtime->closed)
        runtime->record.problems.push_back("the controller made was never closed");
    for (auto [browser, handler] : exit_handlers)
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
    for (const auto& object : runtime->objects)
        if (object->references != 0)
            runtime->record.problems.push_back("the " + object->name + " still holds " +
                                               std::to_string(object->references) +
                                               " reference(s) after run returned");
    if (!runtime->setup.controller_options && runtime->window && runtime->background != L"FF080C13")
        runtime->record.problems.push_back("without controller options the colour was not in the "
                                           "environment at controller creation");
    if (GetEnvironmentVariableW(L"WEBVIEW2_DEFAULT_BACKGROUND_COLOR", nullptr, 0))
        runtime->record.problems.push_back("the background variable is still set after run");
    if (runtime->navigated && !runtime->filter_all_kinds && runtime->setup.source_kinds)
        runtime->record.problems.push_back("the filter does not cover every request source kind");
    return runtime->record;
}

} // namespace runtime_double
