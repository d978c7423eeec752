// The process-wide last-install slot as tests see it: what it holds now, and
// emptying it, which the program never does and each sandbox does at its
// start and end.
#pragma once

#include "engine/last_install_folder.h"

#include <optional>

inline std::optional<platform::Path> read_last_install_folder() {
    bool empty = false;
    platform::Path folder = engine::last_install_folder_or([&] {
        empty = true;
        return platform::Path();
    });
    return empty ? std::nullopt : std::optional(folder);
}

inline void forget_last_install_folder() {
    engine::store_last_install_folder(std::nullopt);
}
