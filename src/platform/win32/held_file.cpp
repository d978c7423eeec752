#include "platform/win32/held_file.h"

#include "platform/win32/entry_handle.h"
#include "platform/win32/removal.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <span>
#include <utility>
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

namespace platform {

using win32::UniqueHandle;

struct HeldFile::Handle {
    Path path;
    UniqueHandle file;
};

HeldFile::~HeldFile() {
    delete handle_;
}

const Path& HeldFile::path() const {
    return handle_->path;
}

namespace {

// A read-only view of a whole open file: its bytes are compared where they
// lie, with no copy into a buffer of this process.
class View {
  public:
    explicit View(HANDLE file) {
        LARGE_INTEGER size;
        if (!GetFileSizeEx(file, &size) || size.QuadPart < 0)
            return;
        size_ = std::size_t(size.QuadPart);
        if (size_ == 0) { // an empty file cannot be mapped, and needs no view
            valid_ = true;
            return;
        }
        const UniqueHandle section(CreateFileMappingW(file, nullptr, PAGE_READONLY, 0, 0, nullptr));
        if (section)
            data_ =
                static_cast<const std::byte*>(MapViewOfFile(section.get(), FILE_MAP_READ, 0, 0, 0));
        valid_ = data_ != nullptr;
    }
    ~View() {
        if (data_ != nullptr)
            UnmapViewOfFile(data_);
    }
    View(const View&) = delete;
    View& operator=(const View&) = delete;

    // The file's bytes, or nothing when it could not be viewed.
    std::optional<std::span<const std::byte>> bytes() const {
        if (!valid_)
            return std::nullopt;
        return std::span(data_, data_ ? size_ : 0);
    }

  private:
    const std::byte* data_ = nullptr;
    std::size_t size_ = 0;
    bool valid_ = false;
};

bool holds_bytes(HANDLE file, std::span<const std::byte> expected) {
    const View view(file);
    const auto bytes = view.bytes();
    return bytes && bytes->size() == expected.size() &&
           (expected.empty() || std::memcmp(bytes->data(), expected.data(), expected.size()) == 0);
}

// Opens the file just written for reading only, sharing only reading: from
// then on nobody can write, rename or delete it, and it can still be started.
// Someone who held it in the moment between the writing handle's close and
// this one (and so may have changed it) is waited for and caught by
// reading it back.
UniqueHandle hold(const Path& path) {
    return win32::patiently([&] {
        return UniqueHandle(CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                        OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr));
    });
}

} // namespace

std::optional<HeldFile> write_held(const Path& path, std::span<const std::byte> bytes) {
    if (!win32::remove_at_name(path, true))
        return std::nullopt;
    // A name just removed stays taken while a reader that shares deletion
    // still holds the old file, where the system has no POSIX semantics.
    UniqueHandle file = win32::patiently([&] {
        UniqueHandle made(CreateFileW(path.c_str(), GENERIC_WRITE | DELETE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
        if (!made && GetLastError() == ERROR_ACCESS_DENIED)
            SetLastError(ERROR_SHARING_VIOLATION);
        return made;
    });
    if (!file)
        return std::nullopt;
    const auto written = win32::handle_identity(file.get());
    DWORD count = 0;
    bool complete = written.has_value();
    for (std::size_t done = 0; complete && done < bytes.size(); done += count)
        complete = WriteFile(file.get(), bytes.data() + done,
                             DWORD(std::min<std::size_t>(bytes.size() - done, 64u << 20)), &count,
                             nullptr) &&
                   count != 0;
    if (!complete) {
        win32::mark_for_deletion(file.get());
        return std::nullopt;
    }
    if (!CloseHandle(file.release()))
        return std::nullopt;
    UniqueHandle held = hold(path);
    if (!held || win32::handle_identity(held.get()) != written || !holds_bytes(held.get(), bytes))
        return std::nullopt;
    return HeldFile(new HeldFile::Handle{path, std::move(held)});
}

std::optional<HeldFile> copy_held(const Path& from, const Path& to) {
    // The source is this program's own running file, which nobody can write.
    const UniqueHandle source(CreateFileW(from.c_str(), GENERIC_READ,
                                          FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                          nullptr, OPEN_EXISTING, 0, nullptr));
    if (!source || !CopyFileW(from.c_str(), to.c_str(), TRUE))
        return std::nullopt;
    UniqueHandle held = hold(to);
    const View original(source.get());
    const auto bytes = original.bytes();
    if (!held || !bytes || !holds_bytes(held.get(), *bytes))
        return std::nullopt;
    return HeldFile(new HeldFile::Handle{to, std::move(held)});
}

std::optional<Child> start_hidden(HeldFile program, const std::vector<std::string>& args) {
    return win32::patiently([&] { return start_hidden(program.path(), args); });
}

bool start_detached(HeldFile program, const std::vector<NativeString>& args) {
    return win32::patiently([&] { return start_detached(program.path(), args); });
}

} // namespace platform
