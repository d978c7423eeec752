#include "splice_write.h"

#include "platform/posix/fd.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <sys/uio.h>
#include <unistd.h>

namespace bench {

namespace {

// Moves bytes from memory into a file through a pipe: vmsplice lends the
// pipe the memory's pages and splice copies them into the file inside the
// kernel, so the bytes are never read through this process's own mapping
// (where each page's first touch is what a plain write() pays for). Stops at
// the first refusal (a file system without splice, a full disk) and returns
// how many bytes reached the file; the caller goes on from there with
// write(). Splicing into a file copies the bytes before it returns, so
// nothing refers to the caller's memory afterwards.
std::size_t splice_from_memory(int fd, const std::byte* data, std::size_t size) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return 0;
    const platform::posix::UniqueFd reader(ends[0]), writer(ends[1]);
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

} // namespace

platform::WriteResult write_file_spliced(const std::filesystem::path& path,
                                         std::span<const std::byte> bytes) {
    int fd;
    do
        fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return platform::WriteResult::not_opened;
    const std::size_t spliced = splice_from_memory(fd, bytes.data(), bytes.size());
    const bool written =
        platform::posix::write_all(fd, bytes.data() + spliced, bytes.size() - spliced);
    const bool closed = platform::posix::close_checked(fd);
    return written && closed ? platform::WriteResult::written
                             : platform::WriteResult::partly_written;
}

} // namespace bench
