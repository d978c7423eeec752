// The registry as the POSIX stand-ins keep it: the file registry under
// $FENDRAKE_REGISTRY.
#include "registry.h"

#include "file_registry.h"

namespace registry {

// Each function here asks for the root anew and keeps nothing between calls, so an earlier answer
// from this one does not bind a later call.
std::optional<std::string> unavailable() {
    if (file_registry::root_from_environment())
        return std::nullopt;
    return "FENDRAKE_REGISTRY is not set";
}

std::vector<std::string> subkeys(std::string_view key) {
    const auto root = file_registry::root_from_environment();
    // Without a root the answer is an empty list, the same as for a key without subkeys.
    return root ? file_registry::subkeys(*root, key) : std::vector<std::string>();
}

std::optional<std::string> get_value(std::string_view key, std::string_view name) {
    const auto root = file_registry::root_from_environment();
    return root ? file_registry::get_value(*root, key, name) : std::nullopt;
}

bool set_string(std::string_view key, std::string_view name, std::string_view text) {
    const auto root = file_registry::root_from_environment();
    // The && keeps an empty root from being dereferenced: with no root, nothing is written and the
    // result is false.
    return root && file_registry::set_value(*root, key, name, text);
}

} // namespace registry
