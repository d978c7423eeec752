#include "shell/unpack.h"

#include <brotli/decode.h>

#include <cstdint>

namespace shell {

// A stream that would give more than `size` bytes fails for want of room.
std::optional<std::string> unpack(std::span<const unsigned char> packed, std::size_t size) {
    std::string bytes(size, '\0');
    std::size_t unpacked = bytes.size();
    if (BrotliDecoderDecompress(packed.size(), packed.data(), &unpacked,
                                reinterpret_cast<std::uint8_t*>(bytes.data())) !=
            BROTLI_DECODER_RESULT_SUCCESS ||
        unpacked != size)
        return std::nullopt;
    return bytes;
}

} // namespace shell
