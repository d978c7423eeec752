/*
 * Decides whether an address from the page may be opened, and words the refusals. check_address
 * goes from general to specific: length, characters, scheme, then what follows the colon, and the
 * first test that fails gives the reason. Because the character test comes before any splitting,
 * the later steps deal with printable ASCII only. Nothing is normalised on the way.
 */
#include "shell/address.h"

#include "text/text.h"

namespace shell {
namespace {

bool is_alpha(char c) {
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

bool is_scheme_char(char c) {
    return is_alpha(c) || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

} // namespace

std::string not_opened(std::string_view reason) {
    return "the address was not opened: " + std::string(reason);
}

bool opener_scheme(std::string_view scheme) {
    for (std::string_view allowed : {"http", "https", "mailto", "tel"})
        if (text::equal_ignoring_ascii_case(scheme, allowed))
            return true;
    return false;
}

std::expected<std::string, std::string> check_address(std::string_view address) {
    const auto refuse = [](std::string_view why) { return std::unexpected(not_opened(why)); };
    if (address.empty())
        return refuse("it is empty");
    if (address.size() > longest_address)
        return refuse("it is too long");
    // Control characters (NUL among them), spaces, backslashes and anything
    // outside ASCII are never part of an address the opener hands on.
    for (char c : address)
        if (static_cast<unsigned char>(c) <= 0x20 || static_cast<unsigned char>(c) >= 0x7f ||
            c == '\\')
            return refuse("it holds a character that an address cannot");

    const auto colon = address.find(':');
    // Without a colon, substr clamps npos and the scheme is the whole text; the npos test below
    // then refuses it.
    const std::string_view scheme = address.substr(0, colon);
    if (colon == std::string_view::npos || scheme.empty() || !is_alpha(scheme[0]))
        return refuse("it is not an absolute address");
    for (char c : scheme)
        if (!is_scheme_char(c))
            return refuse("it is not an absolute address");
    if (!opener_scheme(scheme))
        return refuse(scheme_not_opened);

    const std::string_view rest = address.substr(colon + 1);
    if (text::equal_ignoring_ascii_case(scheme, "http") ||
        text::equal_ignoring_ascii_case(scheme, "https")) {
        if (!rest.starts_with("//"))
            return refuse("a web address needs a host");
        // The authority ends at the first slash, question mark or hash after the two slashes. With
        // none of them, npos - 2 still exceeds what is left, so substr takes the rest.
        const std::string_view authority = rest.substr(2, rest.find_first_of("/?#", 2) - 2);
        // Skips user information up to the last @; with no @, npos + 1 wraps to 0 and the whole
        // authority stays. The port is still attached: "//user@:80/x" gives ":80" here, which the
        // next test refuses as having no host.
        const std::string_view host = authority.substr(authority.rfind('@') + 1);
        if (host.empty() || host.front() == ':')
            return refuse("a web address needs a host");
    } else if (rest.empty()) {
        return refuse("the address has nothing after its scheme");
    }
    return std::string(address);
}

} // namespace shell
