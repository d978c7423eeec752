// The product version that the POSIX demo product carries in its bytes: a
// marker followed by a fixed-size field holding the version, NUL-padded.
// This plays the part of a Windows executable's version resource.
#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace product_version {

// Offset of the version field behind the first marker, when a whole field
// follows it; nothing otherwise. The first is the one in the program's data:
// a copy in debug information, if any, comes later in the file.
std::optional<std::size_t> field_offset(std::string_view bytes);

// The version held by a field: its bytes up to the first NUL.
std::string field_text(std::string_view field);

// A field holding `version` (cut to the field's size), NUL-padded.
std::string make_field(std::string_view version);

// The version a file carries: nothing when the file cannot be read, the
// empty text when it carries none.
std::optional<std::string> read_from_file(const std::filesystem::path& file);

} // namespace product_version
