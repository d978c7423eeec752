// A folder held by handle, and what is done inside it: the folder is opened
// as itself and checked against its parent's listing, held without delete
// sharing (so nobody can rename, delete or replace it), and every name in it
// is opened relative to that handle as itself, never followed.
#include "platform/platform.h"

#include "platform/win32/entry_handle.h"

#include <memory>
#include <utility>
#include <windows.h>
#include <winternl.h>

namespace platform {

struct HeldFolder::Handle {
    win32::Opened folder;
    Path path;
};

namespace win32 {

UniqueHandle open_in(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG sharing,
                     ULONG disposition, ULONG options) {
    // One plain name: "..", a separator or a stream name would reach past
    // the folder.
    if (name.empty() || name == L"." || name == L".." ||
        name.find_first_of(L"\\/:") != std::wstring_view::npos) {
        SetLastError(ERROR_INVALID_NAME);
        return {};
    }
    UNICODE_STRING object_name{USHORT(name.size() * sizeof(wchar_t)),
                               USHORT(name.size() * sizeof(wchar_t)),
                               const_cast<PWSTR>(name.data())};
    OBJECT_ATTRIBUTES attributes;
    InitializeObjectAttributes(&attributes, &object_name, OBJ_CASE_INSENSITIVE, folder, nullptr);
    HANDLE opened = nullptr;
    IO_STATUS_BLOCK io{};
    const NTSTATUS status = NtCreateFile(
        &opened, access | SYNCHRONIZE, &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, sharing,
        disposition, options | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_REPARSE_POINT, nullptr, 0);
    if (status < 0) {
        SetLastError(RtlNtStatusToDosError(status));
        return {};
    }
    return UniqueHandle(opened);
}

} // namespace win32

namespace {

constexpr ULONG share_all = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// An entry inside the held folder, opened as itself to be deleted.
std::optional<win32::Opened> open_to_delete(HANDLE folder, const Path& name) {
    win32::Opened entry;
    entry.handle =
        win32::open_in(folder, name.native(), win32::delete_access, share_all, FILE_OPEN, 0);
    FILE_ATTRIBUTE_TAG_INFO tag;
    if (!entry.handle ||
        !GetFileInformationByHandleEx(entry.handle.get(), FileAttributeTagInfo, &tag, sizeof tag))
        return std::nullopt;
    entry.attributes = tag.FileAttributes;
    return entry;
}

bool is_real_folder(DWORD attributes) {
    return (attributes & FILE_ATTRIBUTE_DIRECTORY) && !(attributes & FILE_ATTRIBUTE_REPARSE_POINT);
}

} // namespace

std::optional<HeldFolder> hold_folder(const Path& folder, bool for_deleting) {
    NativeString text = folder.native();
    while (text.size() > 1 && Path(text).file_name().empty() && Path(text).parent() != Path(text))
        text.pop_back();
    const Path path(text);
    // Opening names inside needs only traversal; deleting needs DELETE,
    // which a process's current folder refuses.
    const DWORD access =
        FILE_TRAVERSE | (for_deleting ? win32::delete_access : FILE_READ_ATTRIBUTES | SYNCHRONIZE);
    bool missing = false;
    auto opened = win32::open_entry(path, access, missing);
    if (!opened || !opened->real_folder)
        return std::nullopt;
    return HeldFolder(new HeldFolder::Handle{std::move(*opened), path});
}

HeldFolder::~HeldFolder() {
    delete handle_;
}

std::optional<FileIdentity> HeldFolder::identity() const {
    return handle_ ? win32::handle_identity(handle_->folder.handle.get()) : std::nullopt;
}

bool HeldFolder::has(const Path& name) const {
    if (!handle_)
        return false;
    const win32::UniqueHandle entry(win32::open_in(handle_->folder.handle.get(), name.native(),
                                                   FILE_READ_ATTRIBUTES, share_all, FILE_OPEN, 0));
    if (entry)
        return true;
    // Whatever keeps it from opening, something is there.
    const DWORD error = GetLastError();
    return error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND &&
           error != ERROR_INVALID_NAME;
}

std::optional<FileIdentity> HeldFolder::write_new_file(const Path& name,
                                                       std::span<const std::byte> bytes) const {
    if (!handle_)
        return std::nullopt;
    const HANDLE folder = handle_->folder.handle.get();
    // What stands at the name goes as itself: a link as the link, a file
    // with other names loses only this one. A folder stays, and the create
    // below fails on it.
    if (auto old = open_to_delete(folder, name)) {
        if (is_real_folder(old->attributes))
            return std::nullopt;
        win32::delete_opened(*old, handle_->path / name);
    } else if (GetLastError() != ERROR_FILE_NOT_FOUND) {
        return std::nullopt;
    }
    // Others may read and delete it: the product reads its signal and may
    // remove it.
    const win32::UniqueHandle file(win32::open_in(folder, name.native(),
                                                  GENERIC_WRITE | FILE_READ_ATTRIBUTES, share_all,
                                                  FILE_CREATE, FILE_NON_DIRECTORY_FILE));
    DWORD written = 0;
    if (!file || !WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) ||
        written != bytes.size())
        return std::nullopt;
    return win32::handle_identity(file.get());
}

bool HeldFolder::delete_file_if(const Path& name, const FileIdentity& made) const {
    if (!handle_)
        return false;
    auto entry = open_to_delete(handle_->folder.handle.get(), name);
    return entry && !(entry->attributes & FILE_ATTRIBUTE_DIRECTORY) &&
           win32::handle_identity(entry->handle.get()) == made &&
           win32::delete_opened(*entry, handle_->path / name);
}

bool HeldFolder::delete_all() {
    if (!handle_)
        return false;
    const std::unique_ptr<Handle> held(std::exchange(handle_, nullptr));
    return win32::delete_opened(held->folder, held->path);
}

} // namespace platform
