#include "unit/win32/win32_fixtures.h"

#include "platform/platform.h"
#include "support/fs_path.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <optional>
#include <vector>
#include <windows.h>
#include <winioctl.h>

namespace fixtures {

namespace {

// The Unix path of a Windows path under Wine; nothing elsewhere.
std::optional<std::string> wine_unix_name(const fs::path& path) {
    using UnixName = char*(CDECL*)(LPCWSTR);
    const FARPROC found =
        GetProcAddress(GetModuleHandleW(L"kernel32.dll"), "wine_get_unix_file_name");
    if (found == nullptr)
        return std::nullopt;
    char* name = reinterpret_cast<UnixName>(reinterpret_cast<void*>(found))(path.c_str());
    if (name == nullptr)
        return std::nullopt;
    std::string copy(name);
    // The name was allocated on the process heap, so it is copied first and then given back with
    // HeapFree.
    HeapFree(GetProcessHeap(), 0, name);
    return copy;
}

Link make_wine_unix_link(const fs::path& link, const fs::path& target) {
    const auto unix_target = wine_unix_name(fs::absolute(target));
    // The link itself does not exist yet, so its folder is translated and the file name is added
    // to the result.
    const auto unix_folder = wine_unix_name(fs::absolute(link).parent_path());
    if (!unix_target || !unix_folder)
        return Link::none;
    const std::string unix_link = *unix_folder + "/" + platform::path_text(link.filename());
    // Wine starts Unix programs given by their path on drive Z:, passing the
    // command line on word by word (quotes included, so none are used: the
    // scratch paths hold no spaces).
    std::wstring line = L"/bin/ln -s " + platform::text_path(*unix_target).native() + L" " +
                        platform::text_path(unix_link).native();
    STARTUPINFOW startup = {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION process;
    // CreateProcessW may write into its command line, so it gets the wstring's own buffer and not
    // a literal.
    if (!CreateProcessW(L"Z:\\bin\\ln", line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                        &startup, &process))
        return Link::none;
    // Wine cannot wait for a Unix process: wait for the link instead.
    CloseHandle(process.hProcess);
    CloseHandle(process.hThread);
    DWORD attributes = INVALID_FILE_ATTRIBUTES;
    // Waits at most 200 times 25 ms, which is 5 seconds.
    for (int i = 0; i < 200 && attributes == INVALID_FILE_ATTRIBUTES; ++i) {
        Sleep(25);
        attributes = GetFileAttributesW(link.c_str());
    }
    // A plain file or folder at the path does not count: the entry must be a reparse point.
    return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_REPARSE_POINT)
               ? Link::wine_unix_link
               : Link::none;
}

} // namespace

Link make_junction(const fs::path& link, const fs::path& target) {
    // The mount-point reparse buffer: the NT path to substitute, then the
    // path to print, each ending with a null.
    const std::wstring substitute = L"\\??\\" + fs::absolute(target).native();
    const std::wstring print = fs::absolute(target).native();
    // The 2 is for the two ending nulls. For C:\tmp, substitute has 10 characters and print has 6,
    // so the names take (10 + 6 + 2) * 2 = 36 bytes and the buffer 52.
    const std::size_t names_bytes = (substitute.size() + print.size() + 2) * sizeof(wchar_t);
    std::vector<BYTE> buffer(16 + names_bytes);
    const auto put16 = [&](std::size_t at, std::size_t value) {
        buffer[at] = BYTE(value & 0xff);
        buffer[at + 1] = BYTE(value >> 8);
    };
    const DWORD tag = IO_REPARSE_TAG_MOUNT_POINT;
    std::memcpy(buffer.data(), &tag, 4);
    // The data length leaves out the first 8 bytes but counts the four 16-bit name fields: 8 + 36
    // = 44 for C:\tmp.
    put16(4, 8 + names_bytes);                            // ReparseDataLength
    put16(8, 0);                                          // SubstituteNameOffset
    // Name lengths leave out the null, but the print name's offset steps over it: for C:\tmp the
    // length is 20, the offset 22 and the print length 12.
    put16(10, substitute.size() * sizeof(wchar_t));       // SubstituteNameLength
    put16(12, (substitute.size() + 1) * sizeof(wchar_t)); // PrintNameOffset
    put16(14, print.size() * sizeof(wchar_t));            // PrintNameLength
    std::memcpy(buffer.data() + 16, substitute.c_str(), (substitute.size() + 1) * sizeof(wchar_t));
    std::memcpy(buffer.data() + 16 + (substitute.size() + 1) * sizeof(wchar_t), print.c_str(),
                (print.size() + 1) * sizeof(wchar_t));

    if (!CreateDirectoryW(link.c_str(), nullptr))
        return Link::none;
    // Opening a folder needs the backup flag, and the reparse flag opens the folder itself instead
    // of following a link.
    const HANDLE folder =
        CreateFileW(link.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                    FILE_FLAG_OPEN_REPARSE_POINT | FILE_FLAG_BACKUP_SEMANTICS, nullptr);
    if (folder == INVALID_HANDLE_VALUE) {
        RemoveDirectoryW(link.c_str());
        return Link::none;
    }
    DWORD returned;
    const BOOL made = DeviceIoControl(folder, FSCTL_SET_REPARSE_POINT, buffer.data(),
                                      DWORD(buffer.size()), nullptr, 0, &returned, nullptr);
    // Read before CloseHandle and RemoveDirectoryW, which may replace the last error.
    const DWORD error = GetLastError();
    CloseHandle(folder);
    if (made)
        return Link::junction;
    // The folder must be gone before ln runs, or ln would put the link inside it.
    RemoveDirectoryW(link.c_str());
    return error == ERROR_NOT_SUPPORTED ? make_wine_unix_link(link, target) : Link::none;
}

fs::path program_folder() {
    return fs_path(platform::own_executable_path()->parent());
}

fs::path place_probe(const fs::path& at) {
    // CopyFileW: the C++ library's copy_file under mingw refuses to replace.
    const fs::path probe = program_folder() / FENDRAKE_PROBE_PROGRAM;
    EXPECT_TRUE(CopyFileW(probe.c_str(), at.c_str(), FALSE))
        << at << " (error " << GetLastError() << ")";
    return at;
}

} // namespace fixtures
