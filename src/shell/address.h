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

// True for the four schemes the opener hands on (letter case ignored).
bool opener_scheme(std::string_view scheme);

} // namespace shell
