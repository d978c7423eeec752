// Who and where the running program is, and what its environment says.
#include "platform/platform.h"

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
    return folder;
}

} // namespace platform
