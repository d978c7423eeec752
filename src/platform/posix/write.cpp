// Writing whole files from memory.
#include "platform/halves.h"

#include "platform/posix/fd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/uio.h>
#include <unistd.h>

namespace platform {

namespace {

// Every file is runnable on Windows and the package is started right after
// it is written, so whoever may read the file may also run it. Best effort:
// someone else's file keeps its mode.
void make_runnable(int fd) {
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return;
    const mode_t mode = info.st_mode & 07777;
    const mode_t wanted = mode | ((mode & 0444) >> 2);
    if (wanted != mode)
        (void)::fchmod(fd, wanted);
}

// Moves bytes from memory into a file through a pipe: vmsplice lends the
// pipe the memory's pages and splice copies them into the file inside the
// kernel, so the bytes are never read through this process's own mapping.
// For the package that matters: read through the mapping, each of its pages
// is touched for the first time, which made write() several times slower
// than a kernel-side copy of the same file. Stops at
// the first refusal (a file system without splice, a full disk) and returns
// how many bytes reached the file; the caller goes on from there with
// write(). Splicing into a file copies the bytes before it returns, so
// nothing refers to the caller's memory afterwards.
std::size_t splice_from_memory(int fd, const std::byte* data, std::size_t size) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    const posix::UniqueFd reader(ends[0]), writer(ends[1]);
    const int capacity = ::fcntl(writer.get(), F_SETPIPE_SZ, 1 << 20);
    const std::size_t chunk = capacity > 0 ? std::size_t(capacity) : 64 * 1024;
    std::size_t done = 0;
    while (done < size) {
        iovec piece = {const_cast<std::byte*>(data + done), std::min(chunk, size - done)};
        const ssize_t lent = ::vmsplice(writer.get(), &piece, 1, 0);
        if (lent < 0 && errno == EINTR)
            continue;
        if (lent <= 0)
            return done;
        for (std::size_t left = std::size_t(lent); left > 0;) {
            const ssize_t moved = ::splice(reader.get(), nullptr, fd, nullptr, left, 0);
            if (moved < 0 && errno == EINTR)
                continue;
            if (moved <= 0)
                return done; // what is still in the pipe is dropped with it
            left -= std::size_t(moved);
            done += std::size_t(moved);
        }
    }
    return done;
}

bool write_bytes(int fd, std::span<const std::byte> bytes) {
    const std::size_t spliced = splice_from_memory(fd, bytes.data(), bytes.size());
    return posix::write_all(fd, bytes.data() + spliced, bytes.size() - spliced);
}

} // namespace

namespace posix {

std::optional<HeldFile> write_new_held(const Path& path, std::span<const std::byte> bytes,
                                       mode_t mode) {
    if (!clear_name(path))
        return std::nullopt;
    UniqueFd file(create_new(path, mode));
    if (!file)
        return std::nullopt;
    make_runnable(file.get());
    auto held = write_bytes(file.get(), bytes) ? hold(path, std::move(file), bytes) : std::nullopt;
    if (!held)
        ::unlink(path.c_str()); // the file this call made, in a folder of this user's own
    return held;
}

} // namespace posix

std::optional<HeldFile> write_held(const Path& path, std::span<const std::byte> bytes) {
    return posix::write_new_held(path, bytes, 0777);
}

namespace half {

std::optional<FileIdentity> rewrite_in_place(const Path& path, std::string_view bytes) {
    // Emptied through its own descriptor, and only when it is a plain file of
    // one name: a hard link there would carry the write to another file.
    posix::UniqueFd file(
        posix::open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0666));
    struct stat info;
    if (!file || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) || info.st_nlink != 1 ||
        ::ftruncate(file.get(), 0) != 0)
        return std::nullopt;
    const bool written = posix::write_all(
        file.get(), reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
    if (!posix::close_checked(file.release()) || !written)
        return std::nullopt;
    return FileIdentity{std::uint64_t(info.st_dev), std::uint64_t(info.st_ino)};
}

std::optional<FileIdentity> replace_by_rename(const Path& path, std::string_view bytes) {
    // A name of our own in the same folder, so that the rename stays on one
    // file system; O_EXCL makes sure nobody else's file is taken over.
    Path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = temporary_sibling(path);
        fd = posix::open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return std::nullopt;
    }
    if (fd < 0)
        return std::nullopt;
    const auto identity = posix::fd_identity(fd);
    const bool written =
        posix::write_all(fd, reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
    const bool closed = posix::close_checked(fd);
    if (identity && written && closed && ::rename(temporary.c_str(), path.c_str()) == 0)
        return identity;
    ::unlink(temporary.c_str());
    return std::nullopt;
}

bool holds(const Path& path, const FileIdentity& written, std::string_view bytes) {
    const posix::UniqueFd file(
        posix::open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC, 0));
    if (!file || posix::fd_identity(file.get()) != written)
        return false;
    std::string back(bytes.size() + 1, '\0');
    std::size_t got = 0;
    for (;;) {
        const ssize_t n = ::read(file.get(), back.data() + got, back.size() - got);
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        if (n == 0 || (got += std::size_t(n)) == back.size())
            break;
    }
    return std::string_view(back.data(), got) == bytes;
}

} // namespace half

} // namespace platform
