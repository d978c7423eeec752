// Text helpers used everywhere. All text inside the program is UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace text {

// UTF-16 code units to UTF-8; an unpaired surrogate becomes U+FFFD.
std::string utf16_to_utf8_lossy(std::u16string_view units);

// Bytes read from outside (a child's output, a POSIX file name) as UTF-8;
// each maximal invalid sequence becomes one U+FFFD.
std::string utf8_lossy(std::string_view bytes);

// UTF-8 text to UTF-16 code units (characters outside the BMP become
// surrogate pairs). Input is expected to be valid UTF-8; anything invalid is
// decoded lossily first.
std::u16string utf8_to_utf16(std::string_view utf8);

// Removes Unicode White_Space from both ends; inner line breaks stay.
std::string trim_white_space(std::string_view utf8);

// UTF-16 little-endian bytes of a UTF-8 text, without a byte order mark.
std::string utf16le_bytes(std::string_view utf8);

// Base64 (RFC 4648), standard alphabet, "=" padding, no line breaks.
std::string base64(std::string_view bytes);

// Whether two texts are the same when ASCII letters are compared without
// regard to case; every other byte must match exactly. This is how the
// program compares its product's names and URL schemes: folding beyond ASCII
// would depend on a locale and could make two different names one.
bool equal_ignoring_ascii_case(std::string_view a, std::string_view b);

// One or more ASCII digits as a number that fits in 32 bits without sign;
// nothing for anything else (a sign, a space, no digits, an overflow).
// Leading zeros are read; callers that need the one canonical spelling check
// for them.
std::optional<std::uint32_t> decimal_u32(std::string_view digits);

// The lowest `count` hexadecimal digits of a value, most significant first,
// padded with zeros: hex_digits(0x5, 2) is "05", hex_digits(0x80070005, 8)
// "80070005". Letters are lowercase unless asked for in capitals.
enum class HexLetters { lower, upper };
std::string hex_digits(std::uint64_t value, std::size_t count,
                       HexLetters letters = HexLetters::lower);

} // namespace text
