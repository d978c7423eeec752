// Recognises the three scripts the setup program sends to PowerShell (the
// install-location lookup and the product version query, each inside the
// block that prints its answer in ASCII, and the install-location record)
// by their fixed texts, reading their single-quoted literals the way
// PowerShell's tokenizer does. Anything else is not recognised.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <variant>

namespace powershell_scripts {

// The display name whose uninstall entry the registry scripts look for:
// its `-like` pattern is this name, a space and "*".
struct Lookup {
    std::string display_name;
};
struct Record {
    std::string display_name;
    std::string folder;
};
struct Version {
    std::string path;
};
using Script = std::variant<Lookup, Record, Version>;

std::optional<Script> recognise(std::string_view script);

// A single-quoted literal at the start of `text`. PowerShell opens and
// closes such a literal with any of U+0027, U+2018, U+2019, U+201A and
// U+201B; inside it, one of them followed by another yields the second.
struct Literal {
    std::string value;
    std::size_t length; // bytes of `text` the literal took, quotes included
};
std::optional<Literal> read_literal(std::string_view text);

} // namespace powershell_scripts
