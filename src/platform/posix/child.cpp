// A child process started by full path and waited on with a time-out.
#include "platform/platform.h"

#include "platform/posix/fd.h"
#include "platform/posix/spawn.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <poll.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <utility>

extern char** environ;

namespace platform {

struct Child::Handle {
    pid_t pid = -1;
    int pidfd = -1; // readable once the process has exited; -1 when unavailable
    std::optional<int> code;
};

namespace {

// A descriptor that becomes readable when the process exits (Linux 5.3 and
// later); -1 where the kernel has none, and the wait falls back to polling.
int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// Collects the exit code if the process has exited, without waiting.
std::optional<int> reap(Child::Handle& handle) {
    if (handle.code)
        return handle.code;
    int status;
    pid_t result;
    do
        result = ::waitpid(handle.pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    if (result != handle.pid)
        return std::nullopt;
    handle.code = posix::exit_code(status);
    if (handle.pidfd >= 0) {
        ::close(handle.pidfd);
        handle.pidfd = -1;
    }
    return handle.code;
}

} // namespace

// Never ends the process. One that still runs is left as it is and, when it
// exits, stays a zombie until this process ends.
Child::~Child() {
    if (handle_ == nullptr)
        return;
    reap(*handle_);
    if (handle_->pidfd >= 0)
        ::close(handle_->pidfd);
    delete handle_;
}

std::optional<int> Child::wait_for_exit(std::chrono::milliseconds timeout) {
    if (handle_ == nullptr)
        return std::nullopt;
    if (auto code = reap(*handle_))
        return code;
    using clock = std::chrono::steady_clock;
    const auto deadline = clock::now() + std::max(timeout, std::chrono::milliseconds(0));
    const auto remaining_ms = [&] {
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - clock::now());
        return static_cast<int>(std::clamp<std::int64_t>(left.count(), 0, INT_MAX));
    };
    if (handle_->pidfd >= 0) {
        for (;;) {
            pollfd exited = {handle_->pidfd, POLLIN, 0};
            const int ready = ::poll(&exited, 1, remaining_ms());
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready != 0 || remaining_ms() == 0)
                return reap(*handle_);
        }
    }
    for (;;) {
        if (auto code = reap(*handle_))
            return code;
        const int left = remaining_ms();
        if (left == 0)
            return std::nullopt;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min(left, 5)));
    }
}

namespace {

// Starts `file`, giving it `shown` as its own name (argv[0]).
std::optional<pid_t> spawn(const char* file, const Path& shown,
                           const std::vector<std::string>& args) {
    const posix::SpawnAttributes attributes;
    std::vector<char*> argv = posix::argument_vector(shown.c_str(), args);
    pid_t pid;
    if (::posix_spawn(&pid, file, nullptr, attributes.get(), argv.data(), environ) != 0)
        return std::nullopt;
    return pid;
}

} // namespace

std::optional<Child> start_hidden(const Path& program, const std::vector<std::string>& args) {
    const auto pid = spawn(program.c_str(), program, args);
    if (!pid)
        return std::nullopt;
    Child child;
    child.handle_ = new Child::Handle{*pid, open_pidfd(*pid), std::nullopt};
    return child;
}

// The file held, never what its name gives now (fd.h).
std::optional<Child> start_hidden(const HeldFile& program, const std::vector<std::string>& args) {
    const posix::StartName name(program.handle_->file.get());
    const auto pid = name ? spawn(name.c_str(), program.path(), args) : std::nullopt;
    if (!pid)
        return std::nullopt;
    Child child;
    child.handle_ = new Child::Handle{*pid, open_pidfd(*pid), std::nullopt};
    return child;
}

} // namespace platform
