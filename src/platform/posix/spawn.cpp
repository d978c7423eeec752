/*
 * Prepares the signal attributes and argv for a posix_spawn call, and folds the status waitpid
 * reports afterwards into one number. The argv only borrows its pointers, so the program name and
 * the argument strings must stay alive and unchanged until the spawn call returns.
 */
#include "platform/posix/spawn.h"

#include <csignal>
#include <sys/wait.h>

namespace platform::posix {

SpawnAttributes::SpawnAttributes() {
    ::posix_spawnattr_init(&attributes_);
    sigset_t none, pipe;
    sigemptyset(&none);
    sigemptyset(&pipe);
    // An ignored signal stays ignored across exec, so SIGPIPE has to be reset explicitly.
    sigaddset(&pipe, SIGPIPE);
    ::posix_spawnattr_setsigmask(&attributes_, &none);
    ::posix_spawnattr_setsigdefault(&attributes_, &pipe);
    ::posix_spawnattr_setflags(&attributes_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
}

SpawnAttributes::~SpawnAttributes() {
    ::posix_spawnattr_destroy(&attributes_);
}

std::vector<char*> argument_vector(const char* program, const std::vector<std::string>& args) {
    std::vector<char*> argv;
    argv.reserve(args.size() + 2);
    argv.push_back(const_cast<char*>(program));
    for (const std::string& arg : args)
        argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);
    return argv;
}

int exit_code(int status) {
    if (WIFEXITED(status))
        return WEXITSTATUS(status);
    // A child killed by SIGKILL (9) gives 137.
    if (WIFSIGNALED(status))
        return 128 + WTERMSIG(status);
    return 1;
}

} // namespace platform::posix
