// Entries of a folder opened as themselves, so that they can be checked and
// removed through the handle rather than through a name that another process
// could swap for a link in between.
#pragma once

#include "platform/platform.h"
#include "platform/win32/handle.h"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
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

// Where an open folder is: its path on its volume, as the system names it
// (GetFileInformationByHandleEx with FileNameInfo), and that volume's serial
// number. The name alone leaves out the volume: the same path on another
// volume has the same name.
struct Place {
    std::wstring name;
    DWORD volume = 0;
};
std::optional<Place> place_of(HANDLE folder);

// The one entry `name` (a single component) of the folder open at `folder`
// with FILE_LIST_DIRECTORY, as that folder's own listing gives it, with its
// id where the file system has ids. Nothing when it is not there or cannot
// be listed; `missing` then says whether nothing is there.
std::optional<Listed> list_in(HANDLE folder, std::wstring_view name, bool& missing);

// The entries of a folder open with FILE_LIST_DIRECTORY, read through the
// handle in full before anything in it changes.
std::optional<std::vector<Listed>> list_open_folder(HANDLE folder);

// An entry opened as itself, and what its handle says of it.
struct Opened {
    UniqueHandle handle;
    DWORD attributes = 0;
    bool real_folder = false; // a folder to descend into: never a link
};

// What deleting an entry through its handle takes.
constexpr DWORD delete_access = DELETE | FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | SYNCHRONIZE;

// Opens `path`, just listed as `listed` inside the folder at `parent`, as
// itself, with `access` (and FILE_LIST_DIRECTORY for a real folder): a link
// is never followed, and nobody may delete or rename the entry while the
// handle is held. Nothing when it cannot be opened or is no longer what was
// listed (its id, its kind, its name or its volume changed since), which
// also catches a system that follows a link where it was asked not to.
std::optional<Opened> open_listed(const Path& path, const Listed& listed, const Place& parent,
                                  DWORD access = delete_access);

// What an entry's handle says of it, to be checked against its listing.
struct Seen {
    std::uint64_t id = 0;
    DWORD attributes = 0;
    std::wstring name; // on its volume, see Place
    DWORD volume = 0;
};

// True when the handle shows the entry its folder listed: the same id (where
// the listing has one), the same kind (folder or not, link or not), the
// listed name inside that folder, on the folder's volume.
bool is_as_listed(const Seen& seen, const Listed& listed, const Place& parent);

// The entry `path` names, opened as itself as open_listed does, after its
// parent folder (links followed) has listed it through its own handle.
// Nothing when it cannot be opened or listed; `missing` then says whether
// nothing is there.
std::optional<Opened> open_entry(const Path& path, DWORD access, bool& missing);

// Opens `name` (a single component) inside the folder open at `folder`,
// relative to that handle whatever the folder's path names by now (the
// system's NtCreateFile with a root folder). `disposition` and `options` are
// NtCreateFile's (FILE_OPEN, FILE_CREATE; FILE_OPEN_REPARSE_POINT...). An
// empty handle, with the error set, when it fails.
UniqueHandle open_in(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG sharing,
                     ULONG disposition, ULONG options);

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
