#include "engine/last_install_folder.h"

#include <mutex>

namespace engine {
namespace {

struct Slot {
    std::mutex lock;
    std::optional<std::filesystem::path> folder;
};

// Never destroyed: a worker thread may still store into it while the main
// thread returns from main and runs the static destructors.
Slot& slot() {
    static Slot* const instance = new Slot;
    return *instance;
}

} // namespace

void store_last_install_folder(const std::filesystem::path& folder) {
    std::lock_guard guard(slot().lock);
    slot().folder = folder;
}

std::optional<std::filesystem::path> read_last_install_folder() {
    std::lock_guard guard(slot().lock);
    return slot().folder;
}

std::filesystem::path last_install_folder_or(const std::function<std::filesystem::path()>& lookup) {
    std::lock_guard guard(slot().lock);
    return slot().folder ? *slot().folder : lookup();
}

void forget_last_install_folder() {
    std::lock_guard guard(slot().lock);
    slot().folder.reset();
}

} // namespace engine
