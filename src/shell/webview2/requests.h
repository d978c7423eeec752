// The pure part of the WebView2 backend: the header text of an answer and the
// page's transport. No Win32 here, so the tests run it on every build.
#pragma once

#include "shell/serve.h"

#include <string>
#include <string_view>

namespace shell::webview2 {

// The headers of an answer (response_headers.h) as WebView2 takes them: one
// "Name: value" per line, lines joined by CR LF.
std::string header_text(const Response& response);

// The page's transport: the injected script is built around this function.
inline constexpr std::string_view post_function = "(m) => window.chrome.webview.postMessage(m)";

} // namespace shell::webview2
