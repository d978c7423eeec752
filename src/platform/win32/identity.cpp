// Who and where the running program is, and what its environment says.
#include "platform/platform.h"

#include "platform/win32/handle.h"
#include "platform/win32/owner.h"
#include "platform/win32/wide.h"

#include <windows.h>

namespace platform {

std::optional<Path> own_executable_path() {
    // No length limit: a path under a long-path folder can exceed MAX_PATH,
    // and the call only says it truncated by filling the whole buffer.
    std::wstring buffer(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(nullptr, buffer.data(), DWORD(buffer.size()));
        if (n == 0)
            return std::nullopt;
        if (n < buffer.size()) {
            buffer.resize(n);
            return Path(std::move(buffer));
        }
        if (buffer.size() >= 1 << 20)
            return std::nullopt;
        buffer.resize(buffer.size() * 2);
    }
}

std::uint32_t process_id() {
    return GetCurrentProcessId();
}

std::optional<Path> env_path(const char* name) {
    const std::wstring wide_name = win32::wide(name);
    std::wstring value(256, L'\0');
    for (;;) {
        SetLastError(ERROR_SUCCESS);
        const DWORD n =
            GetEnvironmentVariableW(wide_name.c_str(), value.data(), DWORD(value.size()));
        if (n == 0)
            return std::nullopt; // unset, or set to nothing
        if (n < value.size()) {
            value.resize(n);
            break;
        }
        value.resize(n); // n counts the terminating null when it did not fit
    }
    if (!win32::is_valid_utf16(value))
        return std::nullopt;
    return Path(std::move(value));
}

namespace {

// Where the system takes the temporary folder from: the first of TMP, TEMP
// and USERPROFILE that is set, else the Windows folder. It turns a relative
// value into a folder under the current one, which could be any folder (a
// Downloads folder) the program was started from; such a value is refused.
bool temp_variable_is_absolute() {
    for (const char* name : {"TMP", "TEMP", "USERPROFILE"}) {
        const std::wstring wide_name = win32::wide(name);
        const DWORD n = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
        if (n == 0)
            continue;
        std::wstring value(n, L'\0');
        const DWORD got = GetEnvironmentVariableW(wide_name.c_str(), value.data(), n);
        if (got == 0 || got >= n)
            return false;
        value.resize(got);
        return Path(std::move(value)).is_absolute();
    }
    return true;
}

// GetTempPath2W does not check that its folder exists: a cleaned-up %TEMP%
// or a Remote Desktop session's own folder may be gone, and nothing could be
// written. It is made again when only its last level is missing and the
// folder above is this user's own (not a link), held against being renamed
// or replaced while the new folder is made in it; anything else stays as it
// is, for the writes to fail as they would.
void make_missing_last_level(const Path& folder) {
    if (GetFileAttributesW(folder.c_str()) != INVALID_FILE_ATTRIBUTES ||
        GetLastError() != ERROR_FILE_NOT_FOUND)
        return;
    const Path parent = folder.parent();
    if (parent == folder)
        return;
    const win32::UniqueHandle held(
        CreateFileW(parent.c_str(), READ_CONTROL | FILE_READ_ATTRIBUTES,
                    FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    BY_HANDLE_FILE_INFORMATION info{};
    if (!held || !GetFileInformationByHandle(held.get(), &info) ||
        !(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
        (info.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) ||
        !win32::owned_by_current_user(held.get()))
        return;
    CreateDirectoryW(folder.c_str(), nullptr); // a failure leaves it as it was
}

} // namespace

std::optional<Path> temp_folder() {
    if (!temp_variable_is_absolute())
        return std::nullopt;
    // GetTempPath2W (Windows 11, and updated Windows 10) gives SYSTEM its own
    // folder; older systems only have GetTempPathW.
    using GetTempPathFunction = DWORD(WINAPI*)(DWORD, LPWSTR);
    static const auto get_temp_path = [] {
        const HMODULE kernel = GetModuleHandleW(L"kernel32.dll");
        const FARPROC newer = kernel ? GetProcAddress(kernel, "GetTempPath2W") : nullptr;
        return newer ? reinterpret_cast<GetTempPathFunction>(reinterpret_cast<void*>(newer))
                     : &GetTempPathW;
    }();
    std::wstring buffer(MAX_PATH + 1, L'\0');
    DWORD n = get_temp_path(DWORD(buffer.size()), buffer.data());
    if (n >= buffer.size()) {
        buffer.resize(n + 1);
        n = get_temp_path(DWORD(buffer.size()), buffer.data());
    }
    if (n == 0 || n >= buffer.size())
        return std::nullopt;
    buffer.resize(n);
    // The answer ends with a backslash; keep it only where it is the root.
    if (buffer.size() > 3 && buffer.back() == L'\\')
        buffer.pop_back();
    Path folder(std::move(buffer));
    if (!folder.is_absolute())
        return std::nullopt;
    make_missing_last_level(folder);
    return folder;
}

} // namespace platform
