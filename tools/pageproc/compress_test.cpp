// Compression into streams that decode without Brotli's dictionary, as the
// Windows program's decoder must.
#include "compress.h"

#include <brotli/encode.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace std::string_literals;

// Short English text, whose best stream from a stock encoder takes words from
// the dictionary.
const std::string prose =
    "<p>The program installs the product for the current user, and then opens it.</p>";

std::string at_quality(std::string_view bytes, int quality) {
    std::string out(BrotliEncoderMaxCompressedSize(bytes.size()), '\0');
    std::size_t size = out.size();
    EXPECT_TRUE(BrotliEncoderCompress(quality, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_TEXT,
                                      bytes.size(), reinterpret_cast<const uint8_t*>(bytes.data()),
                                      &size, reinterpret_cast<uint8_t*>(out.data())));
    out.resize(size);
    return out;
}

TEST(Compress, TellsAStreamThatNeedsTheDictionary) {
    // `brotli -q 11` of Debian's brotli 1.0.9 for the prose: 63 bytes, with
    // dictionary words (it decodes to the prose with the dictionary).
    const std::string stock =
        "\xa1\x78\x02\x00\xef\x38\x70\x63\x77\x00\x85\x7d\xd9\xaa\x79\xd0\xd2\xe8\xa4\x0f\x15"
        "\x5c\x83\xcc\xb9\x95\x05\x87\x1c\xb0\xb7\x05\x12\x60\x1e\xe6\x07\x0f\x59\x8b\x24\x9a"
        "\xed\xc6\x12\x1f\xc8\x01\xb9\xec\x5c\x08\x61\x23\xca\x0e\x03\x92\x9c\x46\xd3\x74\x0a"s;
    ASSERT_EQ(stock.size(), 63u);
    EXPECT_FALSE(pageproc::decodes_without_dictionary(stock, prose))
        << "a stream with dictionary words decoded without the dictionary";
}

TEST(Compress, EveryQualityGivesAStreamWithoutDictionaryWords) {
    for (int quality = BROTLI_MIN_QUALITY; quality <= BROTLI_MAX_QUALITY; ++quality) {
        const std::string stream = at_quality(prose, quality);
        EXPECT_TRUE(pageproc::decodes_without_dictionary(stream, prose))
            << "the " << stream.size() << "-byte stream at quality " << quality
            << " needs the dictionary";
    }
}

TEST(Compress, KeepsTheHighestQualityAndChecksTheBytes) {
    const auto result = pageproc::brotli_compress(prose, pageproc::Content::text);
    ASSERT_TRUE(result);
    EXPECT_EQ(result->quality, BROTLI_MAX_QUALITY);
    EXPECT_TRUE(pageproc::decodes_without_dictionary(result->stream, prose));
    EXPECT_FALSE(pageproc::decodes_without_dictionary(result->stream, prose + "!"))
        << "the check took a stream for longer bytes";
    EXPECT_FALSE(pageproc::decodes_without_dictionary(result->stream, prose.substr(1)))
        << "the check took a stream for shorter bytes";
}

} // namespace
