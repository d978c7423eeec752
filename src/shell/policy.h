// The page's Content-Security-Policy: the fixed policy, with this load's
// style nonce and the page's script hash in place.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace shell {

inline constexpr std::string_view base_policy =
    "default-src 'self'; img-src 'self' data:; style-src 'self' 'unsafe-inline'; "
    "font-src 'self'; script-src 'self' 'unsafe-inline'";

// The base policy with 'nonce-<nonce>' appended to style-src and the script's
// hash-source ("'sha256-...'") appended to script-src.
std::string page_policy(std::string_view nonce, std::string_view script_hash);

// A fresh nonce from the system's random source: base64 of 18 random bytes.
// Nothing when the system has no random bytes to give.
std::optional<std::string> fresh_nonce();

} // namespace shell
