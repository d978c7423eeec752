#include "engine/last_install_folder.h"

#include <mutex>
#include <utility>

namespace engine {
namespace {

struct Slot {
    std::mutex lock;
    std::optional<platform::Path> folder;
};

// Never destroyed: a worker thread may still store into it while the main
// thread returns from main and runs the static destructors.
Slot& slot() {
    static Slot* const instance = new Slot;
    return *instance;
}

} // namespace

void store_last_install_folder(std::optional<platform::Path> folder) {
    std::lock_guard guard(slot().lock);
    slot().folder = std::move(folder);
}

platform::Path last_install_folder_or(const std::function<platform::Path()>& lookup) {
    std::lock_guard guard(slot().lock);
    return slot().folder ? *slot().folder : lookup();
}

} // namespace engine
