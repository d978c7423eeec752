#include "platform/win32/held_file.h"

#include <algorithm>
#include <vector>

namespace platform::win32 {

// The writing handle must be closed before the system's loader can open the
// file; what happens between the two opens is caught by reading it back.
UniqueHandle write_and_hold(const Path& path, std::span<const std::byte> bytes) {
    UniqueHandle file(CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                  FILE_ATTRIBUTE_NORMAL, nullptr));
    if (!file)
        return {};
    DWORD written = 0;
    const bool ok = WriteFile(file.get(), bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (!CloseHandle(file.release()) || !ok)
        return {};
    UniqueHandle held(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                  OPEN_EXISTING,
                                  FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    if (!held)
        return {};
    std::vector<std::byte> back(bytes.size() + 1);
    DWORD read = 0;
    if (!ReadFile(held.get(), back.data(), DWORD(back.size()), &read, nullptr) ||
        read != bytes.size() || !std::equal(bytes.begin(), bytes.end(), back.begin()))
        return {};
    return held;
}

} // namespace platform::win32
