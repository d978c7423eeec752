// Build-time processing of the setup page: the nonce placeholder on its style
// element and the hash-source of its inline script.
#pragma once

#include <expected>
#include <string>
#include <string_view>

namespace pageproc {

struct ProcessedPage {
    std::string html;        // the page as served, placeholder in place
    std::string script_hash; // "'sha256-<base64>'"
};

// The page must hold exactly one bare <style> and one bare <script> element.
// Line ends are normalised to LF first, as the HTML parser does before the
// browser hashes the script, so a CRLF checkout still yields a matching hash.
std::expected<ProcessedPage, std::string> process_page(std::string_view html,
                                                       std::string_view nonce_placeholder);

// "'sha256-<base64 of the SHA-256 digest>'" for the given bytes.
std::string sha256_hash_source(std::string_view bytes);

} // namespace pageproc
