// Tests work with the standard library's paths; the program's own path type
// becomes one here, as the same native string.
#pragma once

#include "platform/path.h"

#include <filesystem>
#include <optional>

inline std::filesystem::path fs_path(const platform::Path& path) {
    return path.native();
}

inline std::optional<std::filesystem::path> fs_path(const std::optional<platform::Path>& path) {
    if (!path)
        return std::nullopt;
    return fs_path(*path);
}
