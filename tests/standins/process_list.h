// The processes of this machine as tasklist would name them: read from /proc
// (process_list_posix.cpp) or from a process snapshot (process_list_win32.cpp).
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace process_list {

struct Process {
    std::uint32_t pid;
    // The file name of the process's executable (a replaced or deleted file
    // keeps its name), else of its first argument.
    std::string image_name;
    // The account the process runs as, as tasklist's USERNAME filter matches
    // it: DOMAIN\user on Windows, the user's name (or number) on POSIX.
    // Nothing when it cannot be read.
    std::optional<std::string> owner;
};

std::vector<Process> processes();

// Reads a table of processes, one a line: process id, owner and image name
// separated by tabs; an empty owner is one that cannot be read. Lines that do
// not have three fields and a number first are skipped.
std::vector<Process> parse_table(std::string_view table);

} // namespace process_list
