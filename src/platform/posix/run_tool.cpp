// Running a system tool hidden and collecting what it prints.
#include "platform/platform.h"

#include "platform/posix/fd.h"
#include "platform/posix/spawn.h"

#include <algorithm>
#include <cerrno>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

using posix::UniqueFd;

namespace {

// A close-on-exec pipe whose ends lie above the standard descriptors, so that
// placing them on 1 and 2 in the child cannot overwrite one another even when
// this process runs with its standard descriptors closed.
bool make_pipe(UniqueFd& read_end, UniqueFd& write_end) {
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return false;
    read_end.reset(ends[0]);
    write_end.reset(ends[1]);
    for (UniqueFd* end : {&read_end, &write_end}) {
        if (end->get() > 2)
            continue;
        const int moved = ::fcntl(end->get(), F_DUPFD_CLOEXEC, 3);
        if (moved < 0)
            return false;
        end->reset(moved);
    }
    return true;
}

// How long the wait for output lasts before the tool's exit is checked again.
constexpr int exit_check_ms = 10;

// Reads what is there on `fd` into `sink` (or drops it), at most `limit`
// bytes; closes the descriptor at its end or on an error. The bytes read.
std::size_t read_some(UniqueFd& fd, std::string* sink, std::size_t limit = 64 * 1024) {
    char buffer[64 * 1024];
    const ssize_t n = ::read(fd.get(), buffer, std::min(limit, sizeof buffer));
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        fd.reset();
    if (n <= 0)
        return 0;
    if (sink != nullptr)
        sink->append(buffer, static_cast<std::size_t>(n));
    return static_cast<std::size_t>(n);
}

// Reads what the pipe holds now, never waiting for more.
void read_held(UniqueFd& fd, std::string* sink) {
    int held = 0;
    if (!fd || ::ioctl(fd.get(), FIONREAD, &held) != 0 || held < 0)
        return;
    for (auto left = static_cast<std::size_t>(held); left > 0 && fd;) {
        const std::size_t n = read_some(fd, sink, left);
        if (n == 0)
            return;
        left -= n;
    }
}

// Whether the tool has exited, collecting it if so; never waits.
bool exited(pid_t pid) {
    int status;
    pid_t result;
    do
        result = ::waitpid(pid, &status, WNOHANG);
    while (result < 0 && errno == EINTR);
    return result != 0;
}

// Reads both pipes side by side, so that the tool can never stall on a full
// one, until the tool has exited; then takes what they still hold, which is
// all it wrote. Their end is not waited for: a process the tool started and
// left running may hold their write ends for as long as it lives.
std::string collect(pid_t pid, UniqueFd& out, UniqueFd& err) {
    std::string output;
    for (;;) {
        if (exited(pid)) {
            read_held(out, &output);
            read_held(err, nullptr);
            return output;
        }
        pollfd fds[2] = {{out ? out.get() : -1, POLLIN, 0}, {err ? err.get() : -1, POLLIN, 0}};
        if (::poll(fds, 2, exit_check_ms) <= 0)
            continue;
        if (out && fds[0].revents != 0)
            read_some(out, &output);
        if (err && fds[1].revents != 0)
            read_some(err, nullptr);
    }
}

} // namespace

std::optional<std::string> run_tool(Tool tool, const std::vector<std::string>& args) {
    const char* name = tool == Tool::powershell ? "powershell.exe" : "tasklist";
    UniqueFd out_read, out_write, err_read, err_write;
    if (!make_pipe(out_read, out_write) || !make_pipe(err_read, err_write))
        return std::nullopt;

    posix_spawn_file_actions_t actions;
    ::posix_spawn_file_actions_init(&actions);
    ::posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    ::posix_spawn_file_actions_adddup2(&actions, out_write.get(), 1);
    ::posix_spawn_file_actions_adddup2(&actions, err_write.get(), 2);
    const posix::SpawnAttributes attributes;
    std::vector<char*> argv = posix::argument_vector(name, args);
    pid_t pid;
    // posix_spawnp reports a failed exec (not found, not runnable) itself.
    const int error = ::posix_spawnp(&pid, name, &actions, attributes.get(), argv.data(), environ);
    ::posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return std::nullopt;

    out_write.reset();
    err_write.reset();
    return collect(pid, out_read, err_read);
}

} // namespace platform
