// The folder of this process's last successful install, read by the launch.
#pragma once

#include <filesystem>
#include <mutex>
#include <optional>

namespace engine {

struct LastInstallFolder {
    std::mutex lock;
    std::optional<std::filesystem::path> folder;
};

// The process-wide slot: empty at start, filled by each successful install,
// never cleared.
LastInstallFolder& last_install_folder();

} // namespace engine
