// Where the WebView2 backend serves the page from: the origin as a virtual
// https host (origin.h), answered from the asset table.
#pragma once

#include "shell/origin.h"
#include "shell/window_config.h"

#include <string>

namespace shell::webview2 {

inline std::string origin() {
    return virtual_host_origin();
}
// The filter that routes the origin's requests to the asset table.
inline std::string request_filter() {
    return origin() + "/*";
}
inline std::string start_address() {
    return origin() + std::string(window_config::start_path);
}

} // namespace shell::webview2
