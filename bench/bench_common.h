// Small helpers the bench programs share: the monotonic clock, medians,
// starting and reaping programs, one-line time logs.
#pragma once

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace bench {

// CLOCK_MONOTONIC in nanoseconds: the clock steady_clock uses on Linux, and
// the one every bench program logs, so times from several processes compare.
inline std::int64_t now_ns() {
    timespec ts;
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

inline double median(std::vector<double> values) {
    if (values.empty())
        return 0;
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

inline const char* verdict(bool met) {
    return met ? "goal met" : "GOAL NOT MET";
}

// Starts a program (searched on PATH) with the given arguments; -1 on failure.
inline pid_t start(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    pid_t pid;
    if (::posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0)
        return -1;
    return pid;
}

// Waits for a started program; its exit status, or -1 when it did not exit.
inline int reap(pid_t pid) {
    int status;
    while (::waitpid(pid, &status, 0) < 0)
        if (errno != EINTR)
            return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Appends "<what> <start_ns> <end_ns>" to the file named by the environment
// variable, in one write so that several processes do not interleave.
inline void log_times(const char* variable, const char* what, std::int64_t start,
                      std::int64_t end) {
    const char* path = std::getenv(variable);
    if (path == nullptr)
        return;
    char line[128];
    const int n =
        std::snprintf(line, sizeof line, "%s %lld %lld\n", what, (long long)start, (long long)end);
    const int fd = ::open(path, O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0)
        return;
    (void)!::write(fd, line, std::size_t(n));
    ::close(fd);
}

} // namespace bench
