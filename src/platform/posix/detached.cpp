// Programs started to run on by themselves, and the process's own arguments.
#include "platform/platform.h"

#include "platform/posix/fd.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace platform {

bool start_detached(const Path& program, const std::vector<NativeString>& args) {
    return posix::start_detached_as(program.c_str(), program, args);
}

bool posix::start_detached_as(const char* file, const Path& shown,
                              const std::vector<NativeString>& args) {
    // Everything the forked processes need is made before forking: after
    // fork in a threaded process only async-signal-safe calls are allowed.
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(shown.c_str()));
    for (const NativeString& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    sigset_t no_signals;
    sigemptyset(&no_signals);
    struct sigaction default_action = {};
    default_action.sa_handler = SIG_DFL;

    // The program runs as a grandchild whose parent exits at once, so it is
    // adopted by init and never becomes our zombie. It reports a failed exec
    // through a close-on-exec pipe: the pipe closes empty when exec works.
    int report[2];
    if (::pipe2(report, O_CLOEXEC) != 0)
        return false;
    const pid_t middle = ::fork();
    if (middle < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (middle == 0) {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::sigprocmask(SIG_SETMASK, &no_signals, nullptr);
            ::sigaction(SIGPIPE, &default_action, nullptr);
            ::execv(file, argv.data());
        }
        if (pid > 0)
            ::_exit(0);
        const int error = errno;
        (void)!::write(report[1], &error, sizeof error);
        ::_exit(127);
    }
    ::close(report[1]);
    int status;
    while (::waitpid(middle, &status, 0) < 0 && errno == EINTR) {
    }
    int error = 0;
    ssize_t n;
    do
        n = ::read(report[0], &error, sizeof error);
    while (n < 0 && errno == EINTR);
    ::close(report[0]);
    return n == 0;
}

bool open_with_default_action(const Path& file) {
    return start_detached(file, {});
}

} // namespace platform
