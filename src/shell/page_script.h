// The script each backend injects into the page before the page's own script:
// shell.js around the backend's transport.
#pragma once

#include <string>
#include <string_view>

namespace shell {

// `post_function` is a JavaScript expression for a function that hands one
// message text to the program, e.g. "(m) => window.chrome.webview.postMessage(m)".
std::string injected_script(std::string_view post_function);

} // namespace shell
