// Writing a file that the program then loads, so that what loads is what it
// wrote (the web view's loader DLL, in a folder made for it just now).
// Windows only: POSIX cannot bar a file's owner from changing it, and nothing
// there loads a file the program writes.
#pragma once

#include "platform/path.h"
#include "platform/win32/handle.h"

#include <cstddef>
#include <span>

namespace platform::win32 {

// Creates `path` (never an existing file), writes `bytes`, and returns a
// handle that keeps the file open for reading only, sharing neither writing
// nor deletion, so that it can be loaded but not changed, replaced or renamed
// until the handle is closed. An empty handle when any step fails or the file
// read back is not what was written.
UniqueHandle write_and_hold(const Path& path, std::span<const std::byte> bytes);

} // namespace platform::win32
