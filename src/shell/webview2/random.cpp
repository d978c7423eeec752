#include "shell/system_random.h"

#include <windows.h>

#include <bcrypt.h>

namespace shell {

bool system_random(std::span<unsigned char> bytes) {
    return BCryptGenRandom(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                           BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

} // namespace shell
