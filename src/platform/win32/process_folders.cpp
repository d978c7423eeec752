// Folders that belong to one process by name, swept once their process has
// ended. Each is checked from the handle it is then deleted through: a real
// folder of this user, not the one this program runs from.
#include "platform/halves.h"
#include "platform/win32/entry_handle.h"
#include "platform/win32/owner.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace platform {

namespace {

bool process_has_ended(std::uint32_t id) {
    if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id))) {
        CloseHandle(process);
        return false;
    }
    // Only "no process has this id": access denied means one runs.
    return GetLastError() == ERROR_INVALID_PARAMETER;
}

} // namespace

void remove_folders_of_ended_processes(const Path& parent, const ProcessFolderName& shape) {
    const win32::UniqueHandle folder(
        CreateFileW(parent.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
    const auto place = folder ? win32::place_of(folder.get()) : std::nullopt;
    const auto entries = place ? win32::list_open_folder(folder.get()) : std::nullopt;
    if (!entries)
        return;
    const half::OwnFolder own;
    for (const win32::Listed& listed : *entries) {
        const auto id = process_id_in_folder_name(win32::narrow(listed.name), shape);
        if (!id || *id == process_id() || !process_has_ended(*id))
            continue;
        // A link or a file of that name stays: it is not ours to sweep.
        const Path path = parent / Path(listed.name);
        auto entry = win32::open_listed(path, listed, *place, win32::delete_access | READ_CONTROL);
        if (!entry || !entry->real_folder || !win32::owned_by_current_user(entry->handle.get()))
            continue;
        if (own.is(win32::handle_identity(entry->handle.get())))
            continue;
        win32::delete_opened(*entry, path);
    }
}

} // namespace platform
