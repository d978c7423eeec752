#include "shell/origin.h"

#include "shell/window_config.h"
#include "text/text.h"

namespace shell {
namespace {

// The rest of the address after the origin, when the address starts with it
// and the host ends right there.
std::optional<std::string_view> after_origin(std::string_view origin, std::string_view address) {
    if (address.size() < origin.size() ||
        !text::equal_ignoring_ascii_case(address.substr(0, origin.size()), origin))
        return std::nullopt;
    const std::string_view rest = address.substr(origin.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#')
        return std::nullopt; // a port, a longer host name, ...
    return rest;
}

} // namespace

std::string own_scheme_origin() {
    return std::string(window_config::site) + "://app";
}

std::string virtual_host_origin() {
    return "https://" + std::string(window_config::site) + ".example";
}

bool is_own_address(std::string_view origin, std::string_view address) {
    return after_origin(origin, address).has_value();
}

std::optional<std::string> asset_path(std::string_view origin, std::string_view address) {
    const auto rest = after_origin(origin, address);
    if (!rest)
        return std::nullopt;
    std::string_view path = rest->substr(0, rest->find_first_of("?#"));
    if (path.empty())
        path = "/";
    // Table paths are plain: anything that a web view might read another way
    // (an escape, a dot segment, a backslash) names nothing.
    if (path.find_first_of("%\\") != std::string_view::npos ||
        path.find("/.") != std::string_view::npos)
        return std::nullopt;
    return std::string(path);
}

} // namespace shell
