// Opening a program or an address with the user's own rights when this
// process runs elevated ("Run as administrator"): the product sits in a
// folder the user can write to, and a browser started from here would run
// elevated too. Such an open goes through the desktop shell's own process,
// which runs with the rights the user signed in with, or it does not happen.
#pragma once

#include "platform/win32/com.h"
#include "platform/win32/handle.h"

#include <optional>
#include <string>
#include <windows.h>

// Before shldisp.h: its ShellExecute method takes the name the macro gives.
#include <shellapi.h>
#include <shldisp.h>

namespace platform::win32 {

enum class OpenRoad { as_this_process, through_desktop_shell, none };

// The road for what the facts say: as this process when it is known not to
// be elevated; otherwise through the desktop shell, whose rights are the
// ones the user signed in with (elevated too only where UAC is off), when
// that shell's token can be read; otherwise (no shell, or not to be asked)
// none, so that nothing is ever started with more than the user's own rights.
OpenRoad open_road(std::optional<bool> own_elevated, std::optional<bool> shell_elevated);

// Whether a process's token is elevated; nothing when it cannot be read.
std::optional<bool> is_elevated(HANDLE process);

// The desktop shell as one process: its folder view's dispatch object, and
// that desktop window's process, held open so that its id cannot pass to
// another while the open is asked.
struct DesktopShell {
    Com<IShellDispatch2> dispatch;
    UniqueHandle process;
};

// The desktop shell, or nothing when there is none or a step fails.
std::optional<DesktopShell> find_desktop_shell();

// Asks the shell's process to run the open (IShellDispatch2::ShellExecute),
// so that whatever starts is the shell's child, with the shell's rights.
bool open_through(const DesktopShell& shell, const std::wstring& file, const wchar_t* verb);

// Opens `file` (a program, a document or an address) with `verb` (nullptr
// for the default action) on the road the system's facts give; the shell's
// elevation is read from the very process asked to open. `mask` is
// ShellExecuteExW's, for the road as this process.
bool shell_open(const std::wstring& file, const wchar_t* verb, ULONG mask);

} // namespace platform::win32
