// How WebKit draws where the machine has no GPU.
//
// Virtual machines, remote desktops and CI have no render device. There
// WebKitGTK's GPU path draws through software GL, which costs more than the
// rest of the window's start; Skia's CPU rendering draws the same composited
// picture (the tilted product picture needs compositing) for less time and
// memory. WebKit reads WEBKIT_SKIA_ENABLE_CPU_RENDERING in its web process,
// which inherits this process's environment, so it is set before GTK starts
// and only where no render node exists; a value the user set is kept.
#include "shell/gtk/parts.h"

#include <dirent.h>

#include <cstring>

namespace shell {
namespace {

// Whether /dev/dri holds a render node (renderD128, …), the device through
// which a GPU draws for a process.
bool has_render_device() {
    DIR* folder = opendir("/dev/dri");
    if (!folder)
        return false;
    bool found = false;
    while (const dirent* entry = readdir(folder))
        if (std::strncmp(entry->d_name, "renderD", 7) == 0) {
            found = true;
            break;
        }
    closedir(folder);
    return found;
}

} // namespace

void gtk_choose_rendering() {
    if (!has_render_device())
        g_setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", FALSE);
}

} // namespace shell
