// Entries of a folder opened as themselves, so that they can be checked and
// removed through the handle rather than through a name that another process
// could swap for a link in between.
#pragma once

#include "platform/platform.h"
#include "platform/win32/handle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>
#include <windows.h>

namespace platform::win32 {

// What a folder listing says of one entry, read without opening it.
struct Listed {
    std::wstring name;
    DWORD attributes = 0;
    DWORD reparse_tag = 0; // meaningful only with FILE_ATTRIBUTE_REPARSE_POINT
    std::uint64_t id = 0;  // 0 where the listing gives none
    std::uint64_t size = 0;
};

// The one entry a path names, as its folder lists it (a link at the end is
// not followed). Nothing when it is not there or cannot be listed; `missing`
// then says whether nothing is there.
std::optional<Listed> list_one(const Path& path, bool& missing);

// The entries of a folder open with FILE_LIST_DIRECTORY, read through the
// handle in full before anything in it changes.
std::optional<std::vector<Listed>> list_open_folder(HANDLE folder);

// An entry opened as itself, and what its handle says of it.
struct Opened {
    UniqueHandle handle;
    DWORD attributes = 0;
    bool real_folder = false; // a folder to descend into: never a link
};

// Opens `path`, just listed as `listed` inside the folder `parent_name` (the
// folder's name from its own handle, see handle_name), as itself: a link is
// never followed, and nobody may delete or rename the entry while the handle
// is held. Nothing when it cannot be opened or is no longer what was listed
// (its id, its kind or its name changed since), which also catches a system
// that follows a link where it was asked not to.
std::optional<Opened> open_listed(const Path& path, const Listed& listed,
                                  const std::wstring& parent_name, DWORD extra_access = 0);

// The path of an open file or folder on its volume, as the system names it
// (GetFileInformationByHandleEx with FileNameInfo).
std::optional<std::wstring> handle_name(HANDLE handle);

// The identity (volume and file id) of an open file or folder.
std::optional<FileIdentity> handle_identity(HANDLE handle);

// Deletes an opened entry: a real folder with everything in it, anything
// else (a file, a link of any kind) as itself. Goes on past entries it cannot
// remove; true when the entry went.
bool delete_opened(Opened& entry, const Path& path);

} // namespace platform::win32
