// Answering the web view's requests for the page's files from the asset table.
#pragma once

#include <string>
#include <string_view>

namespace shell {

struct Response {
    int status;             // 200, 404 or 500
    std::string media_type; // of the body
    std::string body;
    std::string policy; // the Content-Security-Policy header, or empty for none
};

// The file at `path` ("/index.html"), decompressed. A page with a script hash
// gets this load's nonce in place of the style placeholder and the policy
// with that nonce and its hash. Anything not in the table is a 404.
Response serve_with_nonce(std::string_view path, std::string_view nonce);

// The same with a fresh nonce for every page load; a 500 when the system
// gives no random bytes.
Response serve(std::string_view path);

// The answer to the web view's request for `address`: what `serve` gives for
// the asset the address names on `origin` (origin.h), and a 404 for any other
// address, on the origin or not.
Response serve_address(std::string_view origin, std::string_view address);

} // namespace shell
