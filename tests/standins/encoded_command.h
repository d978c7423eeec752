// The stand-in's own reading of PowerShell's -EncodedCommand argument:
// Base64 of the script's UTF-16 little-endian code units. Written apart from
// the setup program's encoder so that a round trip through both checks each.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace encoded_command {

// RFC 4648 Base64, standard alphabet, "=" padding required, no white space.
// Nothing when the text is not in that form.
std::optional<std::string> base64_decode(std::string_view text);

// UTF-16LE bytes as UTF-8; an unpaired surrogate becomes U+FFFD. Nothing
// when the byte count is odd.
std::optional<std::string> utf16le_to_utf8(std::string_view bytes);

// Both steps: the script text of an -EncodedCommand argument.
std::optional<std::string> decode(std::string_view argument);

} // namespace encoded_command
