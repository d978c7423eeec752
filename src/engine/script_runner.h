// The one place that starts PowerShell: runs a script hidden and hands back
// what it printed, and quotes texts for splicing into scripts.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// The six arguments PowerShell gets for a script: no profile, no prompts,
// the script as UTF-16LE Base64 so that no quoting rules apply.
std::vector<std::string> powershell_arguments(std::string_view script);

// Runs the script and returns its standard output decoded lossily as UTF-8
// and trimmed of white space. Every failure gives the empty text.
std::string run_powershell(std::string_view script);

// The text as a PowerShell single-quoted literal. PowerShell ends such a
// literal at any of the five single-quote characters (U+0027 and
// U+2018..U+201B), so each of them is doubled; nothing else changes.
std::string powershell_literal(std::string_view text);

// `script` run in a script block whose output is printed in printable ASCII
// only: each object on a line of its own, every other character, and the
// escape character "%" itself, as "%" and the four hexadecimal digits of its
// UTF-16 code unit. Redirected output goes out in the console's code page,
// which a script cannot change in Constrained Language; these escapes are
// made with string operations and -f alone, which every language mode
// allows, and read back the same in every code page.
std::string printing_ascii(std::string_view script);

// What such a script printed (as run_powershell gives it), decoded and
// trimmed of white space; nothing when it holds anything but printable
// ASCII, line breaks and whole escapes.
std::optional<std::string> decode_printed_ascii(std::string_view printed);

} // namespace engine
