// The kernel's random source.
#include "platform/platform.h"

#include <cerrno>
#include <sys/random.h>

namespace platform {

bool random_bytes(std::span<unsigned char> bytes) {
    std::size_t done = 0;
    // getrandom may hand over fewer bytes than asked, so each pass requests only the rest, from
    // `done` on. An empty span succeeds without a call.
    while (done < bytes.size()) {
        const ssize_t got = ::getrandom(bytes.data() + done, bytes.size() - done, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        done += static_cast<std::size_t>(got);
    }
    return true;
}

} // namespace platform
