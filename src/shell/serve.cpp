/*
 * Answers a request by narrowing it step by step: address to asset path, path to table entry,
 * entry to unpacked body. A path with a script hash counts as a page, and its body and policy
 * header must carry the same nonce, so both are filled in from one argument. Failures come back as
 * plain text responses with a 404 or 500 status.
 */
#include "shell/serve.h"

#include "shell/assets.h"
#include "shell/origin.h"
#include "shell/policy.h"
#include "shell/unpack.h"

namespace shell {
namespace {

Response plain(int status, std::string text) {
    return {status, "text/plain; charset=utf-8", std::move(text), {}};
}

const assets::ScriptHash* script_hash_of(std::string_view path) {
    for (const assets::ScriptHash& hash : assets::script_hashes())
        if (hash.path == path)
            return &hash;
    return nullptr;
}

} // namespace

Response serve_with_nonce(std::string_view path, std::string_view nonce) {
    const assets::File* file = assets::find_file(path);
    if (!file)
        return plain(404, "not found");
    auto body = unpack(file->brotli, file->size);
    if (!body)
        return plain(500, "the file could not be unpacked");

    Response response{200, std::string(file->media_type), std::move(*body), {}};
    if (const assets::ScriptHash* hash = script_hash_of(path)) {
        // Only the first placeholder is replaced; a page without one still gets its policy.
        const auto at = response.body.find(assets::style_nonce_placeholder);
        if (at != std::string::npos)
            response.body.replace(at, assets::style_nonce_placeholder.size(), nonce);
        response.policy = page_policy(nonce, hash->source);
    }
    if (response.media_type.starts_with("text/"))
        response.media_type += "; charset=utf-8";
    return response;
}

Response serve(std::string_view path) {
    // Without a script hash no nonce is needed, so other files and 404s do not depend on the
    // random source.
    if (!script_hash_of(path))
        return serve_with_nonce(path, {});
    const auto nonce = fresh_nonce();
    if (!nonce)
        return plain(500, "no random bytes for the page's nonce");
    return serve_with_nonce(path, *nonce);
}

Response serve_address(std::string_view origin, std::string_view address) {
    const auto path = asset_path(origin, address);
    return path ? serve(*path) : plain(404, "not found");
}

} // namespace shell
