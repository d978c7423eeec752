/*
 * Checks the decoder stage by stage and through decode, with small inputs whose results can be
 * worked out by hand.
 */
#include "encoded_command.h"

#include <gtest/gtest.h>

namespace {

using encoded_command::base64_decode;
using encoded_command::decode;
using encoded_command::utf16le_to_utf8;

TEST(EncodedCommand, DecodesBase64OfUtf16le) {
    EXPECT_EQ(decode("YQBiAGMA"), "abc");
    EXPECT_EQ(decode(""), "");
    EXPECT_EQ(base64_decode("YQ=="), "a");
    EXPECT_EQ(base64_decode("YWI="), "ab");
    // Sextets 62, 63, 62, 63 cover both symbol characters and yield bytes above 0x7F.
    EXPECT_EQ(base64_decode("+/+/"), "\xFB\xFF\xBF");
}

TEST(EncodedCommand, RefusesMalformedBase64) {
    for (const char* bad : {"YQBiAGM", "YQBi AGM", "YQ=A",
                            "Y===", "====", "YQ==YQ==", "YR==", "YWJ=", "YQBiAGMA\n", "YQ-_"})
        EXPECT_FALSE(base64_decode(bad)) << bad;
    EXPECT_FALSE(decode("YWJj")); // three bytes: no whole UTF-16 code units
}

TEST(EncodedCommand, PairsSurrogatesAndReplacesLoneOnes) {
    using namespace std::string_literals;
    EXPECT_EQ(utf16le_to_utf8("\x3D\xD8\x00\xDE"s), "\U0001F600");
    // The literal is split because "a" is a hex digit and would otherwise join the \xD8 escape;
    // the s suffix keeps the zero byte.
    EXPECT_EQ(utf16le_to_utf8("\x3D\xD8"
                              "a\x00"s),
              "\uFFFDa");
    EXPECT_EQ(utf16le_to_utf8("\x00\xDE\x3D\xD8"s), "\uFFFD\uFFFD");
    EXPECT_EQ(utf16le_to_utf8("\x19\x20\xFF\xFF"s), "\u2019\uFFFF");
}

} // namespace
