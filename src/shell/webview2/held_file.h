// Writing a file that the program then loads, so that what loads is what it
// wrote (the loader DLL, in a folder of the temporary folder).
#pragma once

#include <windows.h>

#include "platform/path.h"
#include <span>

namespace shell::webview2 {

// Creates `path` (never an existing file), writes `bytes`, and returns a
// handle that keeps the file open for reading only, sharing neither writing
// nor deletion, so that it can be loaded but not changed, replaced or renamed
// until the handle is closed. INVALID_HANDLE_VALUE when any step fails or the
// file read back is not what was written.
HANDLE write_and_hold(const platform::Path& path, std::span<const unsigned char> bytes);

} // namespace shell::webview2
