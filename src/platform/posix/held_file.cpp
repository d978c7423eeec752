// Program files held open from their writing until they are started, and
// started through that hold rather than through their name (the hidden
// start is child.cpp's).
#include "platform/platform.h"

#include "platform/posix/fd.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

HeldFile::~HeldFile() {
    delete handle_;
}

const Path& HeldFile::path() const {
    return handle_->path;
}

namespace {

// Whether the open file holds exactly the bytes, compared where they lie in
// a read-only mapping of it.
bool holds_bytes(int fd, std::span<const std::byte> expected) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) ||
        std::uint64_t(info.st_size) != expected.size())
        return false;
    if (expected.empty())
        return true;
    void* view = ::mmap(nullptr, expected.size(), PROT_READ, MAP_PRIVATE, fd, 0);
    if (view == MAP_FAILED)
        return false;
    const bool same = std::memcmp(view, expected.data(), expected.size()) == 0;
    ::munmap(view, expected.size());
    return same;
}

} // namespace

namespace posix {

StartName::StartName(int held)
    : fd_(::dup(held)), name_("/proc/self/fd/" + std::to_string(fd_.get())) {}

// Read-only: a program cannot start while anyone holds its file open for
// writing (ETXTBSY), so the writer is closed once the hold has joined it.
std::optional<HeldFile> hold(const Path& path, UniqueFd writer, std::span<const std::byte> bytes) {
    UniqueFd file(open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    const auto written = fd_identity(writer.get());
    if (!file || !written || fd_identity(file.get()) != written ||
        !close_checked(writer.release()) || !holds_bytes(file.get(), bytes))
        return std::nullopt;
    return HeldFile(new HeldFile::Handle{path, std::move(file)});
}

} // namespace posix

bool start_detached(HeldFile program, const std::vector<NativeString>& args) {
    const posix::StartName name(program.handle_->file.get());
    return name && posix::start_detached_as(name.c_str(), program.path(), args);
}

} // namespace platform
