// Single files and folders: metadata query, folder creation, copy, delete.
#include "platform/platform.h"

#include "platform/posix/fd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {

using posix::UniqueFd;

bool exists(const Path& path) {
    // The entry itself: a link whose target is gone still occupies the name.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<FileIdentity> file_identity(const Path& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<Path> final_path(const Path& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    Path result(resolved);
    std::free(resolved);
    return result;
}

bool create_folders(const Path& folder) {
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const Path parent = folder.parent();
    if (!parent.empty() && parent != folder && !create_folders(parent))
        return false;
    // Someone else may make it in between: what counts is that it is there.
    ::mkdir(folder.c_str(), 0777);
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool delete_file(const Path& path) {
    return ::unlink(path.c_str()) == 0;
}

namespace {

// Copies the rest of `in` to `out`, in the kernel where it can.
bool copy_contents(int in, int out) {
    for (;;) {
        const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, 1 << 30, 0);
        if (n > 0)
            continue;
        if (n == 0)
            return true;
        if (errno == EINTR)
            continue;
        if (errno == EXDEV || errno == ENOSYS || errno == EINVAL || errno == EOPNOTSUPP)
            break; // not between these two files: copy by hand from where it stopped
        return false;
    }
    std::vector<std::byte> buffer(1 << 20);
    for (;;) {
        const ssize_t n = ::read(in, buffer.data(), buffer.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0)
            return true;
        if (!posix::write_all(out, buffer.data(), static_cast<std::size_t>(n)))
            return false;
    }
}

} // namespace

bool copy_file_replacing(const Path& from, const Path& to) {
    UniqueFd in(::open(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source;
    if (!in || ::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode))
        return false;
    // Opened without O_TRUNC first, so that copying a file onto itself is
    // refused before it is emptied. A running executable fails here
    // (ETXTBSY), which is how a file in use shows on Linux.
    UniqueFd out(::open(to.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, source.st_mode & 0777));
    struct stat target;
    if (!out || ::fstat(out.get(), &target) != 0)
        return false;
    if (target.st_dev == source.st_dev && target.st_ino == source.st_ino)
        return false;
    if (::ftruncate(out.get(), 0) != 0 || !copy_contents(in.get(), out.get()))
        return false;
    // The copy must run like the original: it takes the source's permissions
    // even when it replaced an older file.
    if (::fchmod(out.get(), source.st_mode & 0777) != 0)
        return false;
    return posix::close_checked(out.release());
}

std::optional<HeldFile> copy_held(const Path& from, const Path& to) {
    UniqueFd in(posix::open_retrying(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source;
    if (!in || ::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode))
        return std::nullopt;
    UniqueFd out(posix::create_new(to, source.st_mode & 0777));
    const auto copied = out ? posix::fd_identity(out.get()) : std::nullopt;
    const bool complete = copied && copy_contents(in.get(), out.get()) &&
                          ::fchmod(out.get(), source.st_mode & 0777) == 0;
    if (!out || !posix::close_checked(out.release()) || !complete) {
        if (copied)
            ::unlink(to.c_str());
        return std::nullopt;
    }
    return posix::hold(to, *copied);
}

} // namespace platform
