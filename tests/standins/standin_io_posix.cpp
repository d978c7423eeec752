// Knobs, logs and output of the stand-ins on POSIX.
#include "standin_common.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <unistd.h>

namespace standin {

std::optional<std::string> knob(const char* name) {
    const char* value = std::getenv(name);
    // A variable set to the empty text is not the same as an unset one: it comes back as an empty
    // string.
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

void append_to_log(const char* knob_name, std::string_view line) {
    const auto path = knob(knob_name);
    if (!path || path->empty())
        return;
    // With O_APPEND each write goes to the file's current end, so runs that share a log do not
    // overwrite each other.
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::string record(line);
    record += '\n';
    write_all(fd, record);
    ::close(fd);
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        // A signal that arrived before any byte was written is no failure; the same bytes are
        // tried again.
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        // A write may take just part of the bytes: if 4 of 10 went out, the next round starts at
        // the fifth.
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

bool write_out(std::string_view bytes) {
    return write_all(STDOUT_FILENO, bytes);
}

bool write_err(std::string_view bytes) {
    return write_all(STDERR_FILENO, bytes);
}

} // namespace standin
