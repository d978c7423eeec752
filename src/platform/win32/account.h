// The account a process runs as, read from its token; the tasklist stand-in
// of the Wine tier names other processes' owners with the same reading.
#pragma once

#include <windows.h>

#include <optional>
#include <string>

namespace platform::win32 {

// DOMAIN\user (or user alone when there is no domain) of the token's user;
// nothing when it cannot be read or looked up, or is not valid UTF-16.
std::optional<std::string> token_user_name(HANDLE token);

} // namespace platform::win32
