// Where the WebView2 backend serves the page from: a virtual https host under
// the reserved .example domain, answered from the asset table and never
// looked up on a network.
#pragma once

#include <string_view>

namespace shell::webview2 {

inline constexpr std::string_view origin = "https://fendrake.example";
// The filter that routes the origin's requests to the asset table.
inline constexpr std::wstring_view request_filter = L"https://fendrake.example/*";
inline constexpr std::wstring_view start_address = L"https://fendrake.example/index.html";

} // namespace shell::webview2
