#include "main/bridge.h"
#include "main/modes.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>

namespace entry {

std::expected<void, std::string> run_windowed() {
    if (auto ran = shell::run(bridge::commands(shell::emit, shell::show_taskbar_progress)); !ran)
        return ran;
    // The window has closed, perhaps with an install still running.
    end_at_once(0);
}

void end_at_once(int code) {
    std::fflush(nullptr);
    std::_Exit(code);
}

} // namespace entry
