#include "standin_common.h"

#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <thread>
#include <unistd.h>

namespace standin {

std::optional<std::string> knob(const char* name) {
    const char* value = std::getenv(name);
    if (value == nullptr)
        return std::nullopt;
    return std::string(value);
}

std::optional<std::int64_t> number_knob(const char* name) {
    const auto text = knob(name);
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    if (error != std::errc() || stop != end) {
        std::fprintf(stderr, "stand-in: ignoring %s=%s (not a whole number)\n", name,
                     text->c_str());
        return std::nullopt;
    }
    return value;
}

bool flag_knob(const char* name) {
    return knob(name) == "1";
}

void append_to_log(const char* knob_name, std::string_view line) {
    const auto path = knob(knob_name);
    if (!path || path->empty())
        return;
    const int fd = ::open(path->c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    std::string record(line);
    record += '\n';
    write_all(fd, record);
    ::close(fd);
}

std::string quoted_arguments(int argc, char** argv) {
    std::string line;
    for (int i = 1; i < argc; ++i) {
        if (i > 1)
            line += ' ';
        line += '"';
        line += argv[i];
        line += '"';
    }
    return line;
}

bool write_all(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t n = ::write(fd, bytes.data(), bytes.size());
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
}

void sleep_ms(std::int64_t milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace standin
