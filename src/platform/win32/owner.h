// Who owns a file or folder, and folders only their maker can use.
#pragma once

#include <optional>
#include <vector>
#include <windows.h>

namespace platform::win32 {

// The SID of the account this process runs as (its token's user), held in a
// buffer of its own; nothing when the token cannot be read.
std::optional<std::vector<unsigned char>> current_user_sid();

// True when the owner of the open file or folder (opened with READ_CONTROL)
// is the account this process runs as.
bool owned_by_current_user(HANDLE handle);

} // namespace platform::win32
