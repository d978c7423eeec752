#include "engine/last_install_folder.h"

namespace engine {

LastInstallFolder& last_install_folder() {
    static LastInstallFolder slot;
    return slot;
}

} // namespace engine
