// Opening a program or an address with the user's own rights when this
// process runs elevated ("Run as administrator"): the product sits in a
// folder the user can write to, and a browser started from here would run
// elevated too. Such an open goes through the desktop shell's own process,
// which runs with the rights the user signed in with.
#pragma once

#include <optional>
#include <string>
#include <windows.h>

namespace platform::win32 {

enum class OpenRoad { as_this_process, through_desktop_shell };

// The road for what the facts say: through the desktop shell only when this
// process is elevated and the shell is known to be not; otherwise as this
// process (also when either cannot be told, or there is no shell).
OpenRoad open_road(std::optional<bool> own_elevated, std::optional<bool> shell_elevated);

// Whether a process's token is elevated; nothing when it cannot be read.
std::optional<bool> is_elevated(HANDLE process);

// Whether the process of the desktop shell's window is elevated; nothing
// when there is no shell window or its process cannot be asked.
std::optional<bool> is_shell_elevated();

// Opens `file` (a program, a document or an address) with `verb` (nullptr
// for the default action) on the road the system's facts give. On the
// shell's road a failure is a failure: it never falls back to an elevated
// start. `mask` is ShellExecuteExW's, for the road as this process.
bool shell_open(const std::wstring& file, const wchar_t* verb, ULONG mask);

// The shell's road: the desktop's folder view asks its own process to run
// the open (IShellDispatch2::ShellExecute), so whatever starts is the
// shell's child. False when any step of the way fails.
bool open_through_desktop_shell(const std::wstring& file, const wchar_t* verb);

} // namespace platform::win32
