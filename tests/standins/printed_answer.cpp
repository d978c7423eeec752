/*
 * Decodes UTF-8 text by hand, one character per step, and writes each as UTF-16 code units through
 * the print lambda: printable ASCII as it is, the rest as "%" and four hexadecimal digits.
 */
#include "printed_answer.h"

namespace powershell_scripts {

std::string printed_in_ascii(std::string_view utf8) {
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    const auto print = [&](char32_t unit) {
        if (unit >= 0x20 && unit <= 0x7E && unit != '%') {
            out += char(unit);
            return;
        }
        out += '%';
        for (int shift = 12; shift >= 0; shift -= 4)
            out += hex[(unit >> shift) & 0xF];
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const unsigned char lead = static_cast<unsigned char>(utf8[i]);
        const std::size_t length = lead < 0x80 ? 1 : lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
        char32_t c = length == 1 ? lead : lead & (0x7F >> length);
        // Leads 0xC0 and 0xC1 could only begin overlong forms; the size check keeps the loop below
        // inside the view.
        bool valid = lead < 0x80 || (lead >= 0xC2 && lead <= 0xF4 && i + length <= utf8.size());
        for (std::size_t k = 1; valid && k < length; ++k) {
            const unsigned char next = static_cast<unsigned char>(utf8[i + k]);
            valid = (next & 0xC0) == 0x80;
            c = (c << 6) | (next & 0x3F);
        }
        if (!valid || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) {
            print(0xFFFD); // as .NET reads a byte that is not UTF-8
            // Skips one byte only, so a whole character after a broken lead is still read.
            ++i;
            continue;
        }
        // U+1F600 leaves 0xF600, printed as %D83D%DE00.
        if (c >= 0x10000) {
            print(0xD800 + ((c - 0x10000) >> 10));
            print(0xDC00 + ((c - 0x10000) & 0x3FF));
        } else {
            print(c);
        }
        i += length;
    }
    return out;
}

} // namespace powershell_scripts
