/*
 * Converts between UTF-8 and UTF-16 and holds small helpers for trimming, comparing, parsing and
 * printing text. Text read as UTF-8 goes through next_char, which moves the caller's index and
 * yields U+FFFD for bad input, so the loops over it need no error path. Output in UTF-8 goes
 * through append_utf8. The remaining helpers work on plain bytes or numbers. Nothing is shared
 * between calls.
 */
#include "text/text.h"

#include <cstdint>

namespace text {
namespace {

constexpr char32_t replacement = 0xFFFD;

// Does not check its input: a surrogate or a value above U+10FFFF would be encoded as it stands.
// Callers pass only what next_char returned or what the UTF-16 loop has already paired or
// replaced. U+20AC takes the three-byte branch and gives E2 82 AC.
void append_utf8(std::string& out, char32_t c) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Decodes one character at `i`. On an invalid sequence returns U+FFFD and
// advances past its maximal subpart (the longest prefix that could still
// have become valid), as the Unicode standard recommends.
char32_t next_char(std::string_view s, std::size_t& i) {
    // Where char is signed, bytes from 0x80 up are negative; the cast makes the range checks below
    // work.
    const auto byte = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t b0 = byte(i);
    if (b0 < 0x80) {
        ++i;
        return b0;
    }
    std::size_t length;
    char32_t c;
    std::uint8_t lo = 0x80, hi = 0xBF; // allowed range of the second byte
    // C0 and C1 could only start overlong forms of ASCII, and F5 and above would pass U+10FFFF, so
    // they fall to the last branch with stray continuation bytes.
    if (b0 >= 0xC2 && b0 <= 0xDF) {
        length = 2, c = b0 & 0x1F;
    } else if (b0 >= 0xE0 && b0 <= 0xEF) {
        length = 3, c = b0 & 0x0F;
        // A smaller second byte would spell a character that fits in two bytes.
        if (b0 == 0xE0)
            lo = 0xA0;
        if (b0 == 0xED)
            hi = 0x9F; // no surrogates
    } else if (b0 >= 0xF0 && b0 <= 0xF4) {
        length = 4, c = b0 & 0x07;
        // Below 0x90 after F0 is overlong; above 0x8F after F4 lies past U+10FFFF.
        if (b0 == 0xF0)
            lo = 0x90;
        if (b0 == 0xF4)
            hi = 0x8F;
    } else {
        ++i;
        return replacement;
    }
    std::size_t k = i + 1;
    for (std::size_t n = 1; n < length; ++n, ++k) {
        const std::uint8_t lower = n == 1 ? lo : 0x80, upper = n == 1 ? hi : 0xBF;
        // The offending byte is not consumed, since it may start a character of its own: E2 82 41
        // gives U+FFFD and then "A". A sequence cut off by the end of the text stops here too.
        if (k >= s.size() || byte(k) < lower || byte(k) > upper) {
            i = k;
            return replacement;
        }
        c = (c << 6) | (byte(k) & 0x3F);
    }
    i = k;
    return c;
}

// U+200B, the zero width space, lies just past the 0x2000 range and does not count.
bool is_white_space(char32_t c) {
    return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
           (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F ||
           c == 0x205F || c == 0x3000;
}

} // namespace

std::string utf16_to_utf8_lossy(std::u16string_view units) {
    std::string out;
    out.reserve(units.size());
    for (std::size_t i = 0; i < units.size(); ++i) {
        const char16_t u = units[i];
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < units.size() && units[i + 1] >= 0xDC00 &&
            units[i + 1] <= 0xDFFF) {
            // Each half carries ten bits: D834 DD1E gives 0x10000 + (0x34 << 10) + 0x11E, which is
            // U+1D11E.
            append_utf8(out, 0x10000 + ((char32_t(u) - 0xD800) << 10) + (units[i + 1] - 0xDC00));
            ++i;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            append_utf8(out, replacement);
        } else {
            append_utf8(out, u);
        }
    }
    return out;
}

std::string utf8_lossy(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size());
    // next_char advances by at least one byte even on bad input, so the loop ends.
    for (std::size_t i = 0; i < bytes.size();)
        append_utf8(out, next_char(bytes, i));
    return out;
}

std::u16string utf8_to_utf16(std::string_view utf8) {
    std::u16string out;
    out.reserve(utf8.size());
    for (std::size_t i = 0; i < utf8.size();) {
        const char32_t c = next_char(utf8, i);
        if (c >= 0x10000) {
            // Undoes the pairing above: U+1D11E less 0x10000 is 0xD11E, whose high part 0x34 gives
            // D834 and low ten bits 0x11E give DD1E.
            out += static_cast<char16_t>(0xD800 + ((c - 0x10000) >> 10));
            out += static_cast<char16_t>(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            out += static_cast<char16_t>(c);
        }
    }
    return out;
}

std::string trim_white_space(std::string_view utf8) {
    // Find the first and the end of the last character that is not white
    // space, decoding forward so that multi-byte spaces are recognised.
    std::size_t first = utf8.size(), end = 0;
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t start = i;
        if (!is_white_space(next_char(utf8, i))) {
            // The size doubles as "none found yet", as no character starts there. Text of spaces
            // alone leaves first at the size and end at 0, and so comes back empty.
            if (first == utf8.size())
                first = start;
            end = i;
        }
    }
    if (first >= end)
        return {};
    // Copies the original bytes, so invalid ones inside or at the ends are kept, not replaced.
    return std::string(utf8.substr(first, end - first));
}

std::string utf16le_bytes(std::string_view utf8) {
    std::string out;
    for (const char16_t u : utf8_to_utf16(utf8)) {
        out += static_cast<char>(u & 0xFF);
        out += static_cast<char>(u >> 8);
    }
    return out;
}

std::string base64(std::string_view bytes) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    // Every started group of three bytes takes four characters: 4 bytes need 8.
    out.reserve((bytes.size() + 2) / 3 * 4);
    std::size_t i = 0;
    const auto b = [&](std::size_t k) { return static_cast<std::uint8_t>(bytes[k]); };
    for (; i + 3 <= bytes.size(); i += 3) {
        const std::uint32_t v = (b(i) << 16) | (b(i + 1) << 8) | b(i + 2);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += alphabet[v & 63];
    }
    // One byte left fills two characters, the second padded with zero bits: 4D becomes "TQ==". Two
    // bytes left fill three: 4D 61 becomes "TWE=".
    if (bytes.size() - i == 1) {
        const std::uint32_t v = b(i) << 16;
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += "==";
    } else if (bytes.size() - i == 2) {
        const std::uint32_t v = (b(i) << 16) | (b(i + 1) << 8);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += alphabet[(v >> 6) & 63];
        out += '=';
    }
    return out;
}

bool equal_ignoring_ascii_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size())
        return false;
    // Bytes of multi-byte characters lie outside A to Z and pass through unchanged.
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; };
    for (std::size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i]))
            return false;
    return true;
}

std::optional<std::uint32_t> decimal_u32(std::string_view digits) {
    if (digits.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : digits) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        // Checked after every digit, so value is at most 32 bits wide before the next
        // multiplication and the 64-bit sum cannot wrap, however long the input.
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return std::uint32_t(value);
}

std::string hex_digits(std::uint64_t value, std::size_t count, HexLetters letters) {
    const char* digits = letters == HexLetters::upper ? "0123456789ABCDEF" : "0123456789abcdef";
    std::string out(count, '0');
    // Fills from the right and stops when the value runs out, leaving the zeros in front. Digits
    // beyond count are dropped: 0x123 with a count of 2 gives "23".
    for (std::size_t i = count; i > 0 && value != 0; --i, value >>= 4)
        out[i - 1] = digits[value & 0xF];
    return out;
}

} // namespace text
