/*
 * Flattens an answer's header list into one string.
 */
#include "shell/webview2/requests.h"

#include "shell/response_headers.h"

namespace shell::webview2 {

std::string header_text(const Response& response) {
    std::string text;
    for (const Header& header : response_headers(response)) {
        // Added before each header but the first, so no separator trails the last.
        if (!text.empty())
            text += "\r\n";
        text += std::string(header.name) + ": " + header.value;
    }
    return text;
}

} // namespace shell::webview2
