#include "compress.h"

#include <brotli/decode.h>
#include <brotli/encode.h>

#include <cstdint>
#include <cstdlib>

namespace pageproc {
namespace {

std::string compress_at(std::string_view bytes, BrotliEncoderMode mode, int quality) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    std::size_t size = out.size();
    if (BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, mode, bytes.size(),
                              reinterpret_cast<const uint8_t*>(bytes.data()), &size,
                              reinterpret_cast<uint8_t*>(out.data())) != BROTLI_TRUE)
        std::abort(); // the output buffer has the encoder's own worst-case size
    out.resize(size);
    return out;
}

} // namespace

bool decodes_without_dictionary(std::string_view stream, std::string_view bytes) {
    // One byte more than expected, so that a stream that gives too much shows.
    std::string out(bytes.size() + 1, '\0');
    std::size_t size = out.size();
    const BrotliDecoderResult result =
        BrotliDecoderDecompress(stream.size(), reinterpret_cast<const uint8_t*>(stream.data()),
                                &size, reinterpret_cast<uint8_t*>(out.data()));
    return result == BROTLI_DECODER_RESULT_SUCCESS &&
           std::string_view(out).substr(0, size) == bytes;
}

std::optional<Compressed> brotli_compress(std::string_view bytes, Content content) {
    const BrotliEncoderMode mode = content == Content::text   ? BROTLI_MODE_TEXT
                                   : content == Content::font ? BROTLI_MODE_FONT
                                                              : BROTLI_MODE_GENERIC;
    for (int quality = BROTLI_MAX_QUALITY; quality >= BROTLI_MIN_QUALITY; --quality) {
        std::string stream = compress_at(bytes, mode, quality);
        if (decodes_without_dictionary(stream, bytes))
            return Compressed{std::move(stream), quality};
    }
    return std::nullopt;
}

} // namespace pageproc
