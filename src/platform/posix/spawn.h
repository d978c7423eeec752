// What every child process started through posix_spawn shares.
#pragma once

#include <spawn.h>
#include <string>
#include <vector>

namespace platform::posix {

// Attributes that give a child a clean start: no blocked signals and the
// default action for SIGPIPE, whatever this process set for itself.
class SpawnAttributes {
  public:
    SpawnAttributes();
    ~SpawnAttributes();
    SpawnAttributes(const SpawnAttributes&) = delete;
    SpawnAttributes& operator=(const SpawnAttributes&) = delete;

    const posix_spawnattr_t* get() const { return &attributes_; }

  private:
    posix_spawnattr_t attributes_;
};

// An argument vector for exec: the program first, then the arguments, then
// a null pointer. Points into the strings it was made from.
std::vector<char*> argument_vector(const char* program, const std::vector<std::string>& args);

// A wait status as an exit code: a process ended by signal N gives 128 + N.
int exit_code(int status);

} // namespace platform::posix
