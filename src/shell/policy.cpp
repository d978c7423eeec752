/*
 * Builds a page's policy by walking the base policy one directive at a time and adding the nonce
 * or the hash where it belongs, and makes the nonces.
 */
#include "shell/policy.h"

#include "platform/platform.h"
#include "text/text.h"

#include <array>

namespace shell {

std::string page_policy(std::string_view nonce, std::string_view script_hash) {
    std::string policy;
    std::string_view rest = base_policy;
    while (!rest.empty()) {
        const auto end = rest.find("; ");
        const std::string_view directive = rest.substr(0, end);
        // The last directive has no "; " after it: the whole rest is taken and the loop ends.
        rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 2);
        if (!policy.empty())
            policy += "; ";
        policy += directive;
        if (directive.starts_with("style-src ")) {
            policy += " 'nonce-";
            policy += nonce;
            policy += "'";
        } else if (directive.starts_with("script-src ")) {
            policy += " ";
            policy += script_hash;
        }
    }
    return policy;
}

std::optional<std::string> fresh_nonce() {
    // 18 is a multiple of three, so the base64 text is 24 characters without padding.
    std::array<unsigned char, 18> bytes{};
    if (!platform::random_bytes(bytes))
        return std::nullopt;
    return text::base64(
        std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

} // namespace shell
