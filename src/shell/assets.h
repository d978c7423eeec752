// The page's files as the program carries them: built from ui/ by the page
// processing tool (tools/pageproc) into a generated source, linked in as the
// fendrake_assets library. The shell serves them to the web view.
#pragma once

#include <cstddef>
#include <span>
#include <string_view>

namespace assets {

// One file of the page folder, stored Brotli-compressed. `path` is the served
// path ("/index.html"), `size` the decompressed size in bytes.
struct File {
    std::string_view path;
    std::string_view media_type;
    std::span<const unsigned char> brotli;
    std::size_t size;
};

// The hash-source ('sha256-...') of a page's one inline script, which the shell
// adds to the policy's script-src when it serves that page.
struct ScriptHash {
    std::string_view path;
    std::string_view source;
};

// Stands as the value of the style element's nonce attribute in the stored
// page; the shell replaces it with a fresh nonce on every load and adds
// 'nonce-<value>' to the policy's style-src.
inline constexpr std::string_view style_nonce_placeholder = "FENDRAKE-STYLE-NONCE";

std::span<const File> files();
std::span<const ScriptHash> script_hashes();

inline const File* find_file(std::string_view path) {
    for (const File& file : files())
        if (file.path == path)
            return &file;
    return nullptr;
}

} // namespace assets
