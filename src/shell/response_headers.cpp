/*
 * Turns a response into its header list and a status code into its phrase; an empty policy adds no
 * header, and codes other than 200 and 404 read as 500.
 */
#include "shell/response_headers.h"

namespace shell {

std::vector<Header> response_headers(const Response& response) {
    std::vector<Header> headers{{"Content-Type", response.media_type},
                                {"Cache-Control", "no-store"}};
    if (!response.policy.empty())
        headers.push_back({"Content-Security-Policy", response.policy});
    return headers;
}

std::string_view reason_phrase(int status) {
    switch (status) {
    case 200:
        return "OK";
    case 404:
        return "Not Found";
    default:
        return "Internal Server Error";
    }
}

} // namespace shell
