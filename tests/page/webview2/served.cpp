// What the WebView2 backend hands the web view, printed for the page tier's
// Chromium row: one JSON request per line on standard input, one JSON answer
// per line on standard output.
//   {"serve": ADDRESS}           -> {"caught": true, "status", "reason", "headers", "body"
//   (base64)}
//                                   or {"caught": false} off the page's origin
//   {"script": true}             -> {"script": the injected script}
//   {"settle": [ID, OK, VALUE]}  -> {"script": ...} VALUE: result JSON text or error
//   {"event": [NAME, PAYLOAD]}   -> {"script": ...}
// Serving follows the backend's request handler: the asset path of the
// address, the shared serving code, the header text and reason phrase.
#include "shell/messages.h"
#include "shell/page_script.h"
#include "shell/response_headers.h"
#include "shell/serve.h"
#include "shell/webview2/origin.h"
#include "shell/webview2/requests.h"

#include <nlohmann/json.hpp>

#include <iostream>
#include <string>

namespace {

std::string base64(const std::string& bytes) {
    static constexpr char digits[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    std::size_t i = 0;
    for (; i + 2 < bytes.size(); i += 3) {
        const unsigned n = (unsigned char)bytes[i] << 16 | (unsigned char)bytes[i + 1] << 8 |
                           (unsigned char)bytes[i + 2];
        out += {digits[n >> 18], digits[n >> 12 & 63], digits[n >> 6 & 63], digits[n & 63]};
    }
    if (const std::size_t left = bytes.size() - i) {
        const unsigned n =
            (unsigned char)bytes[i] << 16 | (left > 1 ? (unsigned char)bytes[i + 1] << 8 : 0);
        out += {digits[n >> 18], digits[n >> 12 & 63], left > 1 ? digits[n >> 6 & 63] : '=', '='};
    }
    return out;
}

// The request filter catches the origin's addresses, as the backend sets it.
bool caught(const std::string& address) {
    return address.starts_with(shell::webview2::origin() + "/");
}

nlohmann::json serve(const std::string& address) {
    if (!caught(address))
        return {{"caught", false}};
    const shell::Response response = shell::serve_address(shell::webview2::origin(), address);
    return {{"caught", true},
            {"status", response.status},
            {"reason", std::string(shell::reason_phrase(response.status))},
            {"headers", shell::webview2::header_text(response)},
            {"body", base64(response.body)}};
}

} // namespace

int main() {
    std::string line;
    while (std::getline(std::cin, line)) {
        const auto request = nlohmann::json::parse(line, nullptr, false);
        nlohmann::json answer;
        if (request.contains("serve"))
            answer = serve(request["serve"].get<std::string>());
        else if (request.contains("script"))
            answer = {{"script", shell::injected_script(shell::webview2::post_function)}};
        else if (request.contains("settle")) {
            const auto& s = request["settle"];
            const shell::Answer result =
                s[1].get<bool>() ? shell::Answer(s[2].get<std::string>())
                                 : shell::Answer(std::unexpected(s[2].get<std::string>()));
            answer = {{"script", shell::settle_script(s[0].get<std::int64_t>(), result)}};
        } else if (request.contains("event"))
            answer = {{"script", shell::event_script(request["event"][0].get<std::string>(),
                                                     request["event"][1].get<std::string>())}};
        else
            answer = {{"error", "unknown request"}};
        std::cout << answer.dump() << std::endl;
    }
}
