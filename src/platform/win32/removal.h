// Removing what stands at a name through its own handle.
#pragma once

#include "platform/path.h"
#include "platform/win32/handle.h"

#include <windows.h>

namespace platform::win32 {

// Opens what stands at `path` as itself, a link never followed, to delete
// it: with DELETE and attribute access, sharing reading and writing but not
// deleting. Empty, with the last error set, when it cannot be opened.
UniqueHandle open_for_removal(const Path& path);

// Marks an entry opened as itself with DELETE and attribute access (by
// open_for_removal, or open_listed for a folder tree) for deletion. Where the
// system refuses a read-only file or folder, its attribute is cleared through
// the handle, and only when it is neither a link nor a file with other names
// (hard links share their attributes, so the change would outlive the
// deletion).
bool mark_for_deletion(HANDLE entry);

// Removes the file or link at `path` as itself; true when nothing is left
// there (or nothing was). A real folder stays and gives false. A holder that
// shares nothing is waited for (patiently, held_file.h).
bool remove_at_name(const Path& path);

} // namespace platform::win32
