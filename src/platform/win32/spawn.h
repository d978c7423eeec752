// Process creation that every child shares: by full path, with only the
// intended handles inherited.
#pragma once

#include "platform/platform.h"
#include "platform/win32/handle.h"

#include <optional>
#include <string>
#include <windows.h>

namespace platform::win32 {

struct StandardHandles {
    HANDLE input = nullptr;
    HANDLE output = nullptr;
    HANDLE error = nullptr;
};

struct StartedProcess {
    UniqueHandle process;
    UniqueHandle thread;
};

// Starts `program` (a full path; never searched for) with a command line made
// by command_line_for. The child inherits exactly the given standard
// handles, or this process's own when none are given, and nothing else: a
// handle list names them, so a pipe another thread has open for a child of
// its own is never held by this one. Nothing when it cannot start.
std::optional<StartedProcess> create_process(const Path& program,
                                             const std::vector<std::wstring>& args, DWORD flags,
                                             std::optional<StandardHandles> handles = std::nullopt);

// The wide form of UTF-8 arguments.
std::vector<std::wstring> wide_arguments(const std::vector<std::string>& args);

} // namespace platform::win32
