// The system's preferred random generator. bcrypt.dll is not a known DLL, so
// it is loaded from the system folder at run time, never imported.
#include "platform/platform.h"

#include "platform/win32/system_library.h"

#include <windows.h>

#include <bcrypt.h>

namespace platform {

bool random_bytes(std::span<unsigned char> bytes) {
    using GenRandom = decltype(&BCryptGenRandom);
    static const auto generate =
        win32::system_function<GenRandom>(L"bcrypt.dll", "BCryptGenRandom");
    return generate && generate(nullptr, bytes.data(), static_cast<ULONG>(bytes.size()),
                                BCRYPT_USE_SYSTEM_PREFERRED_RNG) == 0;
}

} // namespace platform
