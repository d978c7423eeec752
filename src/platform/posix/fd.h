// Small helpers around raw file descriptors, shared by the POSIX files.
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <sys/types.h>
#include <vector>

namespace platform::posix {

// open(), tried again when a signal interrupts it.
int open_retrying(const char* path, int flags, mode_t mode = 0);

// Removes what stands at the name, a link or a file's name as itself (never
// what a link points to, never the other names of a hard-linked file), so
// that a new file can be made there. False when something stays: a folder,
// a file that cannot be removed, or a running executable, which is in use as
// it would be on Windows. True when nothing was there.
bool clear_name(const Path& path);

// Creates a new file at the name: never an existing file, never through a
// link. A descriptor open for writing, or -1.
int create_new(const Path& path, mode_t mode);

// The device and inode of an open descriptor.
std::optional<FileIdentity> fd_identity(int fd);

// Opens the file just written through `writer` at `path` for reading and
// keeps it open, once it is checked through that descriptor to be the file
// written holding `bytes`; the writer is closed on the way.
class UniqueFd;
std::optional<HeldFile> hold(const Path& path, UniqueFd writer, std::span<const std::byte> bytes);

// write_held, the new file made with the mode bits given.
std::optional<HeldFile> write_new_held(const Path& path, std::span<const std::byte> bytes,
                                       mode_t mode);

// Writes all `size` bytes, going on after short writes and interruptions.
bool write_all(int fd, const std::byte* data, std::size_t size);

// Closes a descriptor that was written to; a failed close means the data may
// not have reached the file.
bool close_checked(int fd);

// Owns one descriptor and closes it when it goes.
class UniqueFd {
  public:
    UniqueFd() = default;
    explicit UniqueFd(int fd) : fd_(fd) {}
    UniqueFd(UniqueFd&& other) noexcept : fd_(other.release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept;
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;
    ~UniqueFd();

    int get() const { return fd_; }
    explicit operator bool() const { return fd_ >= 0; }
    int release();
    void reset(int fd = -1);

  private:
    int fd_ = -1;
};

// The name through which a held program file is started: a name that leads
// to a duplicate of its open descriptor and to nothing else, whatever now
// stands at its own name, so that what the kernel starts is the file held.
// The duplicate lacks close-on-exec, since the kernel opens the program
// through it before it closes such descriptors; it goes with this object,
// once the start has been made.
class StartName {
  public:
    explicit StartName(int held);
    explicit operator bool() const { return bool(fd_); }
    const char* c_str() const { return name_.c_str(); }

  private:
    UniqueFd fd_;
    std::string name_;
};

// Starts `file` detached, as start_detached does, with `shown` as the name
// the program is given for itself (its argv[0]).
bool start_detached_as(const char* file, const Path& shown, const std::vector<NativeString>& args);

} // namespace platform::posix

namespace platform {

struct HeldFile::Handle {
    Path path;
    posix::UniqueFd file;
};

} // namespace platform
