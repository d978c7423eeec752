// The pure part of the WebView2 backend: which addresses belong to the page's
// origin, which asset a request names, and the header text of an answer.
// No Win32 here, so the tests run it on every build.
#pragma once

#include "shell/serve.h"

#include <optional>
#include <string>
#include <string_view>

namespace shell::webview2 {

// True when the address is on the page's origin (scheme and host exactly,
// letter case ignored, no user info or port), the only place the web view
// may navigate to and the only sender whose messages are read.
bool is_own_address(std::string_view address);

// The asset table path a request for `address` names ("/index.html"), without
// query or fragment; nothing for an address off the page's origin or with a
// path that cannot be a table entry (escapes, dot segments, backslashes).
std::optional<std::string> asset_path(std::string_view address);

// The headers of an answer as WebView2 takes them: one "Name: value" per line,
// lines joined by CR LF.
std::string header_text(const Response& response);

// The page's transport: the injected script is built around this function.
inline constexpr std::string_view post_function = "(m) => window.chrome.webview.postMessage(m)";

// The reason phrase for the status codes the shell answers with.
std::string_view reason_phrase(int status);

} // namespace shell::webview2
