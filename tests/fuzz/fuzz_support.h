// Checks shared by the fuzz targets: an independent UTF-8 decoder to hold
// the program's own against, and a hard stop when a property fails.
#pragma once

#include "support/utf8_encode.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>

namespace fuzz {

[[noreturn]] inline void fail(const char* what) {
    std::fprintf(stderr, "property broken: %s\n", what);
    std::abort();
}

inline void check(bool condition, const char* what) {
    if (!condition)
        fail(what);
}

// Decodes one well-formed UTF-8 sequence at `i` following the table of
// well-formed byte sequences in the Unicode standard. On success advances
// `i`; on failure advances `i` past the maximal subpart (at least one byte)
// and gives nothing.
inline std::optional<char32_t> decode_one(std::string_view s, std::size_t& i) {
    const auto at = [&](std::size_t k) { return static_cast<std::uint8_t>(s[k]); };
    const std::uint8_t first = at(i);
    struct Row {
        std::uint8_t lo, hi; // range of the first byte
        int length;
        std::uint8_t second_lo, second_hi;
    };
    static constexpr Row rows[] = {
        {0x00, 0x7F, 1, 0, 0},       {0xC2, 0xDF, 2, 0x80, 0xBF}, {0xE0, 0xE0, 3, 0xA0, 0xBF},
        {0xE1, 0xEC, 3, 0x80, 0xBF}, {0xED, 0xED, 3, 0x80, 0x9F}, {0xEE, 0xEF, 3, 0x80, 0xBF},
        {0xF0, 0xF0, 4, 0x90, 0xBF}, {0xF1, 0xF3, 4, 0x80, 0xBF}, {0xF4, 0xF4, 4, 0x80, 0x8F},
    };
    for (const Row& row : rows) {
        if (first < row.lo || first > row.hi)
            continue;
        char32_t c = row.length == 1 ? first : first & (0xFF >> (row.length + 1));
        std::size_t k = i + 1;
        for (int n = 1; n < row.length; ++n, ++k) {
            const std::uint8_t lo = n == 1 ? row.second_lo : 0x80;
            const std::uint8_t hi = n == 1 ? row.second_hi : 0xBF;
            if (k >= s.size() || at(k) < lo || at(k) > hi) {
                i = k;
                return std::nullopt;
            }
            c = (c << 6) | (at(k) & 0x3F);
        }
        i = k;
        return c;
    }
    ++i;
    return std::nullopt;
}

inline bool valid_utf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();)
        if (!decode_one(s, i))
            return false;
    return true;
}

// The reference lossy decoding: each maximal invalid subpart becomes U+FFFD.
inline std::string lossy(std::string_view s) {
    std::string out;
    for (std::size_t i = 0; i < s.size();)
        test_text::append_utf8(out, decode_one(s, i).value_or(0xFFFD));
    return out;
}

} // namespace fuzz
