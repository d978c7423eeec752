/*
 * Turns a stored HTML page into the form that is served, along with the hash of its inline script.
 * process_page drives the work: it normalises line ends, locates the single script through
 * find_single, hashes its body with sha256_hash_source, and only then writes the nonce attribute
 * into the style tag. The order matters because the script offsets refer to the text before that
 * insertion. Malformed pages come back as an error string, and no partly processed page is
 * returned.
 */
#include "page.h"

#include <openssl/evp.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>

namespace pageproc {
namespace {

// A CR becomes LF and swallows an LF right after it, so "a\r\nb\rc" gives "a\nb\nc". A lone LF
// passes through unchanged.
std::string normalise_line_ends(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\r') {
            out += '\n';
            if (i + 1 < text.size() && text[i + 1] == '\n')
                ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

std::size_t count_ci(std::string_view text, std::string_view needle) {
    std::size_t count = 0;
    auto equal = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) ==
               std::tolower(static_cast<unsigned char>(b));
    };
    auto it = text.begin();
    while (true) {
        it = std::search(it, text.end(), needle.begin(), needle.end(), equal);
        if (it == text.end())
            return count;
        ++count;
        ++it;
    }
}

// Exactly one bare opening tag and one closing tag of the element.
std::expected<std::size_t, std::string> find_single(std::string_view html, std::string_view name) {
    const std::string open = std::string("<").append(name);
    const std::string bare = open + ">";
    const std::string close = "</" + std::string(name) + ">";
    if (count_ci(html, open) != 1 || count_ci(html, close) != 1)
        return std::unexpected("the page must hold exactly one " + std::string(name) + " element");
    const std::size_t at = html.find(bare);
    if (at == std::string_view::npos)
        return std::unexpected("the " + std::string(name) + " element must be a bare " + bare);
    if (html.find(close) < at)
        return std::unexpected("the " + std::string(name) + " element closes before it opens");
    return at;
}

} // namespace

std::string sha256_hash_source(std::string_view bytes) {
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest{};
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest.data(), &length, EVP_sha256(), nullptr) != 1)
        std::abort(); // the digest of bytes in memory cannot fail
    // Base64 writes 4 characters per 3 bytes, rounded up, plus a terminating NUL. The 32 bytes of
    // SHA-256 become 44 characters, and the returned count leaves out the NUL.
    std::array<unsigned char, 4 * ((EVP_MAX_MD_SIZE + 2) / 3) + 1> base64{};
    const int written = EVP_EncodeBlock(base64.data(), digest.data(), static_cast<int>(length));
    return "'sha256-" + std::string(reinterpret_cast<const char*>(base64.data()), written) + "'";
}

std::expected<ProcessedPage, std::string> process_page(std::string_view stored,
                                                       std::string_view nonce_placeholder) {
    std::string html = normalise_line_ends(stored);
    if (html.find(nonce_placeholder) != std::string::npos)
        return std::unexpected("the page already contains the nonce placeholder");

    const auto script_at = find_single(html, "script");
    if (!script_at)
        return std::unexpected(script_at.error());
    const std::size_t body_begin = *script_at + std::string_view("<script>").size();
    // The count in find_single accepts a closing tag in any case, but this search is exact, so
    // </SCRIPT> ends up here as an error.
    const std::size_t body_end = html.find("</script>", body_begin);
    if (body_end == std::string::npos)
        return std::unexpected("the script element is not closed");
    std::string hash =
        sha256_hash_source(std::string_view(html).substr(body_begin, body_end - body_begin));

    const auto style_at = find_single(html, "style");
    if (!style_at)
        return std::unexpected(style_at.error());
    // Lengthens the page, which would shift the script offsets if the style comes first; the hash
    // has already been taken by now.
    html.replace(*style_at, std::string_view("<style>").size(),
                 "<style nonce=\"" + std::string(nonce_placeholder) + "\">");
    return ProcessedPage{std::move(html), std::move(hash)};
}

} // namespace pageproc
