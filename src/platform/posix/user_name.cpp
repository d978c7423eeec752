// The name of the account this process runs as.
#include "platform/platform.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <vector>

namespace platform {

std::optional<std::string> current_user_name() {
    const uid_t uid = ::geteuid();
    std::vector<char> buffer(1024);
    for (;;) {
        passwd entry{};
        passwd* found = nullptr;
        const int error = ::getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
        if (error == ERANGE && buffer.size() < (1u << 20)) {
            buffer.resize(buffer.size() * 2);
            continue;
        }
        if (error == 0 && found && found->pw_name && *found->pw_name)
            return std::string(found->pw_name);
        // A user without an entry (a container's arbitrary uid) still owns
        // its processes: name it by number, as ps does.
        return std::to_string(uid);
    }
}

} // namespace platform
