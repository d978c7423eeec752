#include "engine/launch.h"

#include "engine/install_folder.h"
#include "engine/last_install_folder.h"
#include "engine/names.h"
#include "platform/platform.h"

namespace engine {

std::expected<void, std::string> launch_product() {
    std::filesystem::path folder;
    {
        // The lookup runs under the lock, so an install finishing meanwhile
        // waits rather than racing it.
        auto& slot = last_install_folder();
        std::lock_guard guard(slot.lock);
        folder = slot.folder ? *slot.folder : find_install_folder();
    }
    const auto executable = folder / names::product_executable();
    if (!platform::exists(executable) || !platform::open_with_default_action(executable))
        return std::unexpected(std::string(names::launch_failed));
    return {};
}

} // namespace engine
