// Linux desktops have no common interface for progress on a window's taskbar
// entry, so the button shows nothing; the page's own bar is the progress.
#include "shell/shell.h"

namespace shell {

void show_taskbar_progress(TaskbarProgress, int) {}

} // namespace shell
