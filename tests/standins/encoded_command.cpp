/*
 * Turns an -EncodedCommand argument back into UTF-8 script text in two strict stages. decode
 * passes its argument to base64_decode and hands the resulting bytes to utf16le_to_utf8; a refusal
 * in either stage comes back as nothing, while empty input yields an empty string. Malformed
 * Base64 and odd byte counts are refused, but unpaired surrogates are replaced.
 */
#include "encoded_command.h"

#include "support/utf8_encode.h"

#include <cstdint>

namespace encoded_command {
namespace {

int sextet(char c) {
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

} // namespace

std::optional<std::string> base64_decode(std::string_view text) {
    if (text.size() % 4 != 0)
        return std::nullopt;
    std::string out;
    out.reserve(text.size() / 4 * 3);
    for (std::size_t i = 0; i < text.size(); i += 4) {
        const bool last = i + 4 == text.size();
        // Padding is recognised in the last group alone; elsewhere "=" reaches sextet, which gives
        // -1.
        std::size_t padding = 0;
        if (last && text[i + 3] == '=')
            padding = text[i + 2] == '=' ? 2 : 1;
        std::uint32_t group = 0;
        for (std::size_t k = 0; k < 4; ++k) {
            const int v = k < 4 - padding ? sextet(text[i + k]) : 0;
            if (v < 0)
                return std::nullopt;
            // Four sextets make 24 bits, first character highest: "YQ==" gives 24, 16, 0, 0, so
            // 0x610000, whose top byte is "a".
            group = (group << 6) | std::uint32_t(v);
        }
        // Bits below the last whole byte must be zero, as an encoder leaves them.
        if ((padding == 1 && (group & 0xFF)) || (padding == 2 && (group & 0xFFFF)))
            return std::nullopt;
        out += char(group >> 16);
        if (padding < 2)
            out += char((group >> 8) & 0xFF);
        if (padding < 1)
            out += char(group & 0xFF);
    }
    return out;
}

std::optional<std::string> utf16le_to_utf8(std::string_view bytes) {
    if (bytes.size() % 2 != 0)
        return std::nullopt;
    const auto unit = [&](std::size_t k) {
        // The casts keep a byte of 0x80 or more from sign-extending into the other half of the
        // unit.
        return char16_t(std::uint8_t(bytes[2 * k]) | (std::uint8_t(bytes[2 * k + 1]) << 8));
    };
    const std::size_t count = bytes.size() / 2;
    std::string out;
    out.reserve(count);
    for (std::size_t k = 0; k < count; ++k) {
        const char16_t u = unit(k);
        const bool high = u >= 0xD800 && u <= 0xDBFF;
        const bool low = u >= 0xDC00 && u <= 0xDFFF;
        if (high && k + 1 < count && unit(k + 1) >= 0xDC00 && unit(k + 1) <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
            test_text::append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) +
                                            (unit(k + 1) - 0xDC00));
            ++k;
        } else if (high || low) {
            test_text::append_utf8(out, 0xFFFD);
        } else {
            test_text::append_utf8(out, u);
        }
    }
    return out;
}

std::optional<std::string> decode(std::string_view argument) {
    const auto bytes = base64_decode(argument);
    if (!bytes)
        return std::nullopt;
    return utf16le_to_utf8(*bytes);
}

} // namespace encoded_command
