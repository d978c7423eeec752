// The headers and status line of the shell's answers to the web view, the
// same for both backends; each backend writes them in its own API's form.
#pragma once

#include "shell/serve.h"

#include <string>
#include <string_view>
#include <vector>

namespace shell {

struct Header {
    std::string_view name;
    std::string value;
};

// Every answer's headers: its media type, no caching (each load of the page
// gets a fresh nonce), and the page's policy when it has one.
std::vector<Header> response_headers(const Response& response);

// The reason phrase for the status codes the shell answers with.
std::string_view reason_phrase(int status);

} // namespace shell
