#include "text/text.h"

#include <gtest/gtest.h>

using namespace std::string_literals;

TEST(Text, Base64OfUtf16LeMatchesKnownEncodings) {
    EXPECT_EQ(text::base64(text::utf16le_bytes("abc")), "YQBiAGMA");
    const struct {
        std::string bytes, expected;
    } cases[] = {{"", ""},        {"f", "Zg=="},        {"fo", "Zm8="},
                 {"foo", "Zm9v"}, {"foob", "Zm9vYg=="}, {"\xFF\xFE\xFD", "//79"}};
    for (const auto& c : cases)
        EXPECT_EQ(text::base64(c.bytes), c.expected) << c.bytes;
}

TEST(Text, HexDigitsArePaddedTruncatedAndCased) {
    const struct {
        std::uint64_t value;
        std::size_t count;
        text::HexLetters letters;
        std::string expected;
    } cases[] = {
        {0x0, 2, text::HexLetters::lower, "00"},
        {0x5, 2, text::HexLetters::lower, "05"},
        {0xab, 2, text::HexLetters::lower, "ab"},
        {0xab, 2, text::HexLetters::upper, "AB"},
        {0x80070005, 8, text::HexLetters::lower, "80070005"},
        {0x8007000e, 8, text::HexLetters::upper, "8007000E"},
        {0xffffffff, 8, text::HexLetters::lower, "ffffffff"},
        {0x123, 2, text::HexLetters::lower, "23"}, // only the lowest digits
        {0x123, 6, text::HexLetters::lower, "000123"},
        {0xfedcba9876543210, 16, text::HexLetters::lower, "fedcba9876543210"},
        {0x7, 0, text::HexLetters::lower, ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::hex_digits(c.value, c.count, c.letters), c.expected)
            << std::hex << c.value << " in " << std::dec << c.count << " digits";
}

TEST(Text, Utf16LeEncodesOutsideTheBmpAsSurrogatePairs) {
    // U+1F600 is D83D DE00; U+2019 is one unit.
    EXPECT_EQ(text::utf16le_bytes("\xF0\x9F\x98\x80\xE2\x80\x99"), "\x3D\xD8\x00\xDE\x19\x20"s);
}

TEST(Text, LossyUtf16ToUtf8ReplacesUnpairedSurrogates) {
    EXPECT_EQ(text::utf16_to_utf8_lossy(u"a\xD83D\xDE00z"), "a\xF0\x9F\x98\x80z");
    EXPECT_EQ(text::utf16_to_utf8_lossy(std::u16string{u'a', char16_t(0xD800), u'b'}),
              "a\xEF\xBF\xBD"
              "b");
    EXPECT_EQ(text::utf16_to_utf8_lossy(std::u16string{char16_t(0xDC00), char16_t(0xD800)}),
              "\xEF\xBF\xBD\xEF\xBF\xBD");
}

TEST(Text, LossyUtf8ReplacesEachMaximalInvalidSequence) {
    const std::string fffd = "\xEF\xBF\xBD";
    const struct {
        std::string in, out;
    } cases[] = {
        {"plain", "plain"},
        {"caf\xC3\xA9", "caf\xC3\xA9"},
        {"a\xFF"
         "b",
         "a" + fffd + "b"},
        {"\xC3\x28", fffd + "("},                        // lead byte without its continuation
        {"\xE2\x80", fffd},                              // truncated at the end: one replacement
        {"\xED\xA0\x80", fffd + fffd + fffd},            // an encoded surrogate is invalid
        {"\xC0\xAF", fffd + fffd},                       // overlong form
        {"\xF4\x90\x80\x80", fffd + fffd + fffd + fffd}, // beyond U+10FFFF
        {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::utf8_lossy(c.in), c.out);
}

TEST(Text, TrimRemovesUnicodeWhiteSpaceOnlyAtTheEnds) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"  C:\\Apps\r\n", "C:\\Apps"},
        {"\xE3\x80\x80x\xC2\x85", "x"}, // U+3000 and U+0085 are white space
        {"\xE2\x80\x8Bx\xE2\x80\x8B", "\xE2\x80\x8Bx\xE2\x80\x8B"}, // U+200B is not
        {"\t\v\f a\r\nb \xC2\xA0\xE2\x80\xAF", "a\r\nb"},
        {" \r\n\t", ""},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::trim_white_space(c.in), c.out);
}

TEST(Text, AsciiCaseIsIgnoredAndNothingElse) {
    const struct {
        std::string_view a, b;
        bool equal;
    } cases[] = {
        {"Fendrake Tweaks.exe", "fENDRAKE tWEAKS.EXE", true},
        {"", "", true},
        {"HTTPS", "https", true},
        {"Fendrake Tweaks.exe", "Fendrake Tweaks.ex", false}, // a prefix is not the name
        {"Fendrake Tweaks.exe", "Fendrake_Tweaks.exe", false},
        // Bytes 0x20 apart that are not letters, beside A and Z.
        {"@[]^", "`{}~", false},
        // Letters outside ASCII keep their case: É (C3 89) is not é (C3 A9).
        {"Caf\xc3\xa9", "CAF\xc3\x89", false},
        {"\xc3\x89", "\xc3\x89", true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(text::equal_ignoring_ascii_case(c.a, c.b), c.equal) << c.a << " / " << c.b;
        EXPECT_EQ(text::equal_ignoring_ascii_case(c.b, c.a), c.equal) << c.b << " / " << c.a;
    }
}

TEST(Text, DecimalReadsDigitsOnlyWithin32Bits) {
    const struct {
        const char* digits;
        std::optional<std::uint32_t> value;
    } cases[] = {
        {"0", 0u},
        {"0042", 42u}, // a canonical spelling is the caller's to ask for
        {"4294967295", 4294967295u},
        {"4294967296", std::nullopt},
        {"18446744073709551626", std::nullopt}, // wraps 64 bits back to a small number
        {"", std::nullopt},
        {"+1", std::nullopt},
        {"-1", std::nullopt},
        {"1a", std::nullopt},
        {" 1", std::nullopt},
        {"\xd9\xa1", std::nullopt}, // Arabic-Indic one
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::decimal_u32(c.digits), c.value) << c.digits;
}
