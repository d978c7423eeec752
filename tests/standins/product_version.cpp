/*
 * Finds, decodes and builds the version field, working on plain bytes. Reading a file loads it
 * whole, locates the field with field_offset and hands everything from there on to field_text,
 * which makes its own cut.
 */
#include "product_version.h"

#include "standin_names.h"

#include <fstream>
#include <iterator>
#include <system_error>

namespace product_version {

std::optional<std::size_t> field_offset(std::string_view bytes) {
    const std::size_t at = bytes.find(standin::version_marker);
    if (at == std::string_view::npos)
        return std::nullopt;
    const std::size_t field = at + standin::version_marker.size();
    // The marker was found inside `bytes`, so `field` is at most its size and the subtraction
    // cannot wrap.
    if (bytes.size() - field < standin::version_field_size)
        return std::nullopt;
    return field;
}

std::string field_text(std::string_view field) {
    // Cut first, so that the search for a NUL never runs into the bytes behind the field.
    field = field.substr(0, standin::version_field_size);
    return std::string(field.substr(0, field.find('\0')));
}

std::string make_field(std::string_view version) {
    std::string field(version.substr(0, standin::version_field_size));
    field.resize(standin::version_field_size, '\0');
    return field;
}

std::optional<std::string> read_from_file(const std::filesystem::path& file) {
    std::error_code ec;
    if (!std::filesystem::exists(file, ec))
        return std::nullopt;
    if (!std::filesystem::is_regular_file(file, ec))
        return std::string(); // a folder or device carries no version
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    const std::string bytes(std::istreambuf_iterator<char>(in), {});
    const auto offset = field_offset(bytes);
    if (!offset)
        return std::string();
    return field_text(std::string_view(bytes).substr(*offset));
}

} // namespace product_version
