#include "main/bridge.h"
#include "main/modes.h"
#include "shell/shell.h"

#include <cstdio>
#include <cstdlib>

namespace entry {

std::expected<void, std::string> run_windowed() {
    if (auto ran = shell::run(bridge::commands(shell::emit, shell::show_taskbar_progress)); !ran)
        return ran;
    // The window has closed. An install may still be running on a worker
    // thread (its package, a separate process, runs on by itself): the
    // process ends here at once, without tearing down what that thread uses.
    std::fflush(nullptr);
    std::_Exit(0);
}

} // namespace entry
