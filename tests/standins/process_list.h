// The processes of this machine as tasklist would name them: read from /proc
// (process_list_posix.cpp) or from a process snapshot (process_list_win32.cpp).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace process_list {

struct Process {
    std::uint32_t pid;
    // The file name of the process's executable (a replaced or deleted file
    // keeps its name), else of its first argument.
    std::string image_name;
};

std::vector<Process> processes();

} // namespace process_list
