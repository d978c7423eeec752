// The stand-in's own printing of an answer the way the setup program's
// scripts print it, written apart from the program's decoder so that a
// round trip through both checks each.
#pragma once

#include <string>
#include <string_view>

namespace powershell_scripts {

// One output object of the lookup or the version script as those scripts
// print it: printable ASCII, and every other UTF-16 code unit (line breaks
// too) and "%" itself as "%" and four hexadecimal digits.
std::string printed_in_ascii(std::string_view utf8);

} // namespace powershell_scripts
