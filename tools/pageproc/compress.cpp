/*
 * Compresses a whole asset in memory with one call to the Brotli encoder; callers have no error to
 * handle, since a failed call ends the process.
 */
#include "compress.h"

#include <brotli/encode.h>

#include <cstdlib>

namespace pageproc {

std::string brotli_compress(std::string_view bytes, Content content) {
    const BrotliEncoderMode mode = content == Content::text   ? BROTLI_MODE_TEXT
                                   : content == Content::font ? BROTLI_MODE_FONT
                                                              : BROTLI_MODE_GENERIC;
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    // In: the buffer's capacity. Out: the number of bytes the encoder wrote.
    std::size_t size = out.size();
    if (BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, mode, bytes.size(),
                              reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_TRUE)
        std::abort(); // the output buffer has the encoder's own worst-case size
    // Without this cut, the buffer's unused zero bytes would follow the compressed stream.
    out.resize(size);
    return out;
}

} // namespace pageproc
