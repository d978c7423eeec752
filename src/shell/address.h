// The address opener's rule: which addresses the page may hand to the
// desktop's default handler.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::size_t longest_address = 2048;

// The address, unchanged, when it may be opened: an absolute http, https,
// mailto or tel address (scheme in any letter case) of printable ASCII
// without spaces, at most longest_address long, with a host for http and
// https and something after the colon for mailto and tel. Otherwise the
// error to give the page.
std::expected<std::string, std::string> check_address(std::string_view address);

// The opener's refusals, shared by the rule and the backends' own parsing.
// An address the opener does not hand on gets "the address was not opened:
// " and the reason.
std::string not_opened(std::string_view reason);
inline constexpr std::string_view not_an_address = "it is not an address";
inline constexpr std::string_view scheme_not_opened =
    "only http, https, mailto and tel addresses are opened";

// True for the four schemes the opener hands on (letter case ignored).
bool opener_scheme(std::string_view scheme);

} // namespace shell
