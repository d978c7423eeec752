// The page's origin and the rules for the addresses a web view hands the
// shell: which are the page's own, and which asset a request names. Pure, so
// the unit tier tests them on every build.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

// The origin as a scheme of the program's own ("fendrake://app"), for a web
// view that serves custom schemes (WebKitGTK).
std::string own_scheme_origin();
// The origin as a virtual https host under the reserved .example domain
// ("https://fendrake.example"), never looked up on a network, for a web view
// that answers only http and https requests itself (WebView2).
std::string virtual_host_origin();

// True when the address is on `origin` (scheme and host exactly, letter case
// ignored, no user info or port): the only place the web view may navigate
// to and the only sender whose messages are read.
bool is_own_address(std::string_view origin, std::string_view address);

// The asset table path a request for `address` names ("/index.html"), without
// query or fragment; nothing for an address off `origin` or with a path that
// cannot be a table entry (escapes, dot segments, backslashes).
std::optional<std::string> asset_path(std::string_view origin, std::string_view address);

} // namespace shell
