/*
 * Prefixes the folder or the message and adds no line ending.
 */
#include "main/modes.h"

namespace entry {

std::string result_line(const std::expected<platform::Path, std::string>& outcome) {
    return outcome ? "ok " + platform::path_text(*outcome) : "error " + outcome.error();
}

} // namespace entry
