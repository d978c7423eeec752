#include "engine/launch.h"

#include "engine/install_folder.h"
#include "engine/last_install_folder.h"
#include "engine/names.h"
#include "platform/platform.h"

namespace engine {

std::expected<void, std::string> launch_product() {
    const auto folder = last_install_folder_or(find_install_folder);
    if (!holds_product(folder) ||
        !platform::open_with_default_action(product_executable_in(folder)))
        return std::unexpected(std::string(names::launch_failed));
    return {};
}

} // namespace engine
