// Programs started to run on by themselves, and the process's own arguments.
#include "platform/platform.h"

#include "platform/win32/desktop_shell.h"
#include "platform/win32/spawn.h"

namespace platform {

bool start_detached(const Path& program, const std::vector<NativeString>& args) {
    // No creation flags of its own; both handles are closed at once, so
    // nothing is waited for or kept.
    return win32::create_process(program, args, 0).has_value();
}

bool open_with_default_action(const Path& file) {
    // With the user's own rights even when this process runs elevated.
    return win32::shell_open(file.native(), nullptr, 0);
}

} // namespace platform
