// Writing whole files from memory.
#include "platform/platform.h"

#include "platform/posix/fd.h"

#include <atomic>
#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

int open_retrying(const char* path, int flags, mode_t mode) {
    int fd;
    do
        fd = ::open(path, flags, mode);
    while (fd < 0 && errno == EINTR);
    return fd;
}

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

} // namespace

WriteResult write_file(const fs::path& path, std::span<const std::byte> bytes) {
    // The existing file is truncated in place, never unlinked first: a file
    // that is a running executable then fails to open (ETXTBSY), the way a
    // file in use does on Windows.
    const int fd = open_retrying(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0777);
    if (fd < 0)
        return WriteResult::not_opened;
    make_runnable(fd);
    const bool written = posix::write_all(fd, bytes.data(), bytes.size());
    const bool closed = posix::close_checked(fd);
    return written && closed ? WriteResult::written : WriteResult::partly_written;
}

bool write_file_atomically(const fs::path& path, std::string_view bytes) {
    if (!path.has_filename())
        return false;
    // A name of our own in the same folder, so that the rename stays on one
    // file system; O_EXCL makes sure nobody else's file is taken over.
    static std::atomic<unsigned> counter{0};
    fs::path temporary;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt) {
        temporary = path;
        temporary.replace_filename("." + path.filename().native() + "." +
                                   std::to_string(::getpid()) + "-" +
                                   std::to_string(counter.fetch_add(1)) + ".tmp");
        fd = open_retrying(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;
    const bool written =
        posix::write_all(fd, reinterpret_cast<const std::byte*>(bytes.data()), bytes.size());
    const bool closed = posix::close_checked(fd);
    if (written && closed && ::rename(temporary.c_str(), path.c_str()) == 0)
        return true;
    ::unlink(temporary.c_str());
    return false;
}

} // namespace platform
