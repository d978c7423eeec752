// The folder of this process's last successful install, read by the launch.
// A process-wide slot behind one lock: empty at start, filled by each
// successful install, never emptied by the program (tests empty it between
// cases by storing nothing).
#pragma once

#include "platform/path.h"

#include <functional>
#include <optional>

namespace engine {

// Replaces the slot's content with the folder.
void store_last_install_folder(std::optional<platform::Path> folder);

// The slot's folder; when it is empty, what `lookup` answers, asked while
// the lock is held so that an install finishing meanwhile waits for it.
platform::Path last_install_folder_or(const std::function<platform::Path()>& lookup);

} // namespace engine
