/*
 * Encodes a script for the command line, runs it and reduces its output to trimmed text;
 * powershell_literal prepares values that callers splice into a script beforehand.
 */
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

} // namespace engine
