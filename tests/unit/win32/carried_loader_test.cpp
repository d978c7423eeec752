// The web view's loader DLL as the program carries it: Brotli-compressed,
// unpacked into memory before it is written; bytes that do not unpack to
// exactly its size are refused.
#include "shell/unpack.h"
#include "shell/webview2/carried_loader.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <vector>

namespace {

using shell::webview2::loader_size;
using shell::webview2::packed_loader;

TEST(CarriedLoader, UnpacksToTheSdksDllByteForByte) {
    // The path is a macro from the build. Binary mode matters because text mode on Windows would
    // turn CR LF pairs into LF and stop at a 0x1A byte, so the comparison below would no longer be
    // byte for byte.
    std::ifstream sdk(FENDRAKE_WEBVIEW2_LOADER_DLL, std::ios::binary);
    ASSERT_TRUE(sdk) << FENDRAKE_WEBVIEW2_LOADER_DLL;
    const std::string expected{std::istreambuf_iterator<char>(sdk),
                               std::istreambuf_iterator<char>()};
    EXPECT_LT(packed_loader().size(), expected.size()) << "carried uncompressed";
    const auto unpacked = shell::webview2::unpack_loader();
    ASSERT_TRUE(unpacked);
    // The strings are compared inside EXPECT_TRUE, so a mismatch reports the two sizes instead of
    // printing the whole binary.
    EXPECT_TRUE(*unpacked == expected)
        << "unpacked " << unpacked->size() << " bytes, the SDK's DLL has " << expected.size();
}

TEST(CarriedLoader, BytesThatDoNotUnpackToExactlyItsSizeAreRefused) {
    const auto packed = packed_loader();
    const std::size_t size = loader_size();
    const std::vector<unsigned char> cut(packed.begin(), packed.end() - 1);
    // As long as the real stream, so it can be refused only for its content and not for its
    // length.
    const std::vector<unsigned char> garbage(packed.size(), 0xff);
    struct Case {
        const char* what;
        std::span<const unsigned char> bytes;
        std::size_t size;
    };
    // The spans only point into cut and garbage, so both vectors have to outlive this table.
    const Case cases[] = {
        {"the stream cut short", cut, size},
        {"no stream at all", {}, size},
        {"not a stream", garbage, size},
        {"one byte more unpacked than expected", packed, size - 1},
        {"one byte fewer unpacked than expected", packed, size + 1},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(shell::unpack(c.bytes, c.size)) << c.what;
    // The untouched bytes with the true size do unpack, which ties each refusal above to the one
    // thing its case changed.
    EXPECT_TRUE(shell::unpack(packed, size));
}

} // namespace
