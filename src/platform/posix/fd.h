// Small helpers around raw file descriptors, shared by the POSIX files.
#pragma once

#include <cstddef>

namespace platform::posix {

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

} // namespace platform::posix
