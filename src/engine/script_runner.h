// The one place that starts PowerShell: runs a script hidden and hands back
// what it printed, and quotes texts for splicing into scripts.
#pragma once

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

} // namespace engine
