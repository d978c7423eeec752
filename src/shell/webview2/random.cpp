/*
 * Fills a buffer from the system's preferred random generator through bcrypt.dll.
 */
#include "shell/system_random.h"

#include "platform/win32/system_library.h"

#include <windows.h>

#include <bcrypt.h>

namespace shell {

bool system_random(std::span<unsigned char> bytes) {
    using GenRandom = decltype(&BCryptGenRandom);
    // Looked up once, at the first call; a null result is kept, so later calls return false too.
    static const auto generate =
        platform::win32::system_function<GenRandom>(L"bcrypt.dll", "BCryptGenRandom");
    return generate && generate(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

} // namespace shell
