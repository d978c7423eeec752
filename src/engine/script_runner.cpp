#include "engine/script_runner.h"

#include "platform/platform.h"
#include "text/text.h"

namespace engine {

std::vector<std::string> powershell_arguments(std::string_view script) {
    return {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
            "Bypass",     "-EncodedCommand", text::base64(text::utf16le_bytes(script))};
}

std::string run_powershell(std::string_view script) {
    const auto out = platform::run_tool(platform::Tool::powershell, powershell_arguments(script));
    // The caller cannot tell this from a script that printed nothing.
    if (!out)
        return {};
    return text::trim_white_space(text::utf8_lossy(*out));
}

std::string powershell_literal(std::string_view text) {
    std::string out = "'";
    for (std::size_t i = 0; i < text.size(); ++i) {
        // U+2018..U+201B are E2 80 98..9B in UTF-8.
        if (text[i] == '\'') {
            out += "''";
        } else if (text.substr(i, 2) == "\xE2\x80" && i + 2 < text.size() &&
                   static_cast<unsigned char>(text[i + 2]) >= 0x98 &&
                   static_cast<unsigned char>(text[i + 2]) <= 0x9B) {
            // U+2019 becomes E2 80 99 E2 80 99. Adding 2 here and 1 in the loop header steps past
            // all three bytes read.
            const std::string_view quote = text.substr(i, 3);
            out.append(quote).append(quote);
            i += 2;
        } else {
            out += text[i];
        }
    }
    out += '\'';
    return out;
}

std::string printing_ascii(std::string_view script) {
    return "& { " + std::string(script) +
           " } | ForEach-Object { $s = [string]$_; -join @(for ($i = 0; $i -lt $s.Length; $i++) "
           "{ $c = [int]$s[$i]; if ($c -ge 32 -and $c -le 126 -and $c -ne 37) { $s[$i] } else { "
           "'%{0:X4}' -f $c } }) }";
}

namespace {

std::optional<unsigned> hex_digit(char c) {
    if (c >= '0' && c <= '9')
        return unsigned(c - '0');
    if (c >= 'A' && c <= 'F')
        return unsigned(c - 'A' + 10);
    if (c >= 'a' && c <= 'f')
        return unsigned(c - 'a' + 10);
    return std::nullopt;
}

} // namespace

std::optional<std::string> decode_printed_ascii(std::string_view printed) {
    std::u16string units;
    for (std::size_t i = 0; i < printed.size(); ++i) {
        const char c = printed[i];
        if (c == '%') {
            if (printed.size() - i < 5)
                return std::nullopt;
            unsigned unit = 0;
            for (std::size_t k = 1; k <= 4; ++k) {
                const auto digit = hex_digit(printed[i + k]);
                if (!digit)
                    return std::nullopt;
                unit = unit * 16 + *digit;
            }
            units += char16_t(unit);
            i += 4;
        } else if ((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n') {
            units += char16_t(c);
        } else {
            return std::nullopt;
        }
    }
    return text::trim_white_space(text::utf16_to_utf8_lossy(units));
}

} // namespace engine
