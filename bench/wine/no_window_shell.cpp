// The shell of a build without a window, for the size benchmark alone: the
// windowed mode cannot start and says so.
#include "shell/shell.h"

namespace shell {

void emit(std::string_view, std::string) {}
void dispatch(std::function<void()>) {}
void show_taskbar_progress(TaskbarProgress, int) {}

std::expected<void, std::string> run(std::vector<Command>) {
    return std::unexpected(std::string("this build has no window; use --auto"));
}

} // namespace shell
