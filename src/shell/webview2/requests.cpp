#include "shell/webview2/requests.h"

#include "shell/webview2/origin.h"

namespace shell::webview2 {
namespace {

char lower(char c) {
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}

// The rest of the address after "https://fendrake.example", when the address
// starts with it and the host ends right there.
std::optional<std::string_view> after_origin(std::string_view address) {
    if (address.size() < origin.size())
        return std::nullopt;
    for (std::size_t i = 0; i < origin.size(); ++i)
        if (lower(address[i]) != origin[i])
            return std::nullopt;
    const std::string_view rest = address.substr(origin.size());
    if (!rest.empty() && rest.front() != '/' && rest.front() != '?' && rest.front() != '#')
        return std::nullopt; // a port, a longer host name, ...
    return rest;
}

} // namespace

bool is_own_address(std::string_view address) {
    return after_origin(address).has_value();
}

std::optional<std::string> asset_path(std::string_view address) {
    const auto rest = after_origin(address);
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

std::string header_text(const Response& response) {
    std::string text = "Content-Type: " + response.media_type + "\r\nCache-Control: no-store";
    if (!response.policy.empty())
        text += "\r\nContent-Security-Policy: " + response.policy;
    return text;
}

std::string_view reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        return "Internal Server Error";
    }
}

} // namespace shell::webview2
