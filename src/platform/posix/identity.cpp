// Who and where the running program is, and what its environment says.
#include "platform/platform.h"

#include <cstdlib>
#include <unistd.h>

namespace platform {

std::optional<Path> own_executable_path() {
    // The link's target can be longer than any fixed buffer: grow until the
    // answer fits with room to spare (readlink does not say it truncated).
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return Path(std::move(buffer));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::uint32_t process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

std::optional<Path> env_path(const char* name) {
    // An empty value counts as unset, as it does on Windows, where setting a
    // variable to nothing removes it.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return Path(value);
}

std::optional<Path> temp_folder() {
    if (auto folder = env_path("TMPDIR"))
        return *folder;
    return Path("/tmp");
}

} // namespace platform
