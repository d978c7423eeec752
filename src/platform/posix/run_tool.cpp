// Running a system tool hidden and collecting what it prints.
#include "platform/platform.h"

#include "platform/posix/fd.h"
#include "platform/posix/spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <poll.h>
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

// Reads what is there on `fd` into `sink` (or drops it); closes the
// descriptor at its end or on an error.
void read_some(UniqueFd& fd, std::string* sink) {
    constexpr std::size_t chunk = 64 * 1024;
    char scratch[4096];
    ssize_t n;
    if (sink != nullptr) {
        const std::size_t old_size = sink->size();
        sink->resize(old_size + chunk);
        n = ::read(fd.get(), sink->data() + old_size, chunk);
        sink->resize(old_size + static_cast<std::size_t>(n > 0 ? n : 0));
    } else {
        n = ::read(fd.get(), scratch, sizeof scratch);
    }
    if (n == 0 || (n < 0 && errno != EINTR && errno != EAGAIN))
        fd.reset();
}

// Reads both pipes side by side until both have ended, so that the child can
// never stall on a full one.
void drain(UniqueFd& out, UniqueFd& err, std::string& output) {
    while (out || err) {
        pollfd fds[2] = {{out.get(), POLLIN, 0}, {err.get(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            if (errno == EINTR)
                continue;
            return;
        }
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
    std::string output;
    drain(out_read, err_read, output);
    out_read.reset();
    err_read.reset();
    int status;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return output;
}

} // namespace platform
