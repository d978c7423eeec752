// The folder of this process's last successful install, read by the launch.
// A process-wide slot behind one lock: empty at start, filled by each
// successful install, never cleared by the program.
#pragma once

#include "platform/path.h"

#include <functional>
#include <optional>

namespace engine {

// Replaces the slot's content with the folder.
void store_last_install_folder(const platform::Path& folder);

// What the slot holds now.
std::optional<platform::Path> read_last_install_folder();

// The slot's folder; when it is empty, what `lookup` answers, asked while
// the lock is held so that an install finishing meanwhile waits for it.
platform::Path last_install_folder_or(const std::function<platform::Path()>& lookup);

// Empties the slot. Only tests need this: the program never clears it.
void forget_last_install_folder();

} // namespace engine
