/*
 * Gives access to the packed loader linked in as assembler data, and unpacks it with the size
 * stored beside it.
 */
#include "shell/webview2/carried_loader.h"

#include "shell/unpack.h"

#include <cstdint>

// From webview2_loader_bytes.S.
extern "C" const unsigned char fendrake_webview2_loader_packed[],
    fendrake_webview2_loader_packed_end[];
extern "C" const std::uint64_t fendrake_webview2_loader_size;

namespace shell::webview2 {

std::span<const unsigned char> packed_loader() {
    // The end symbol marks the address just past the last byte, so the difference is the packed
    // length.
    return {fendrake_webview2_loader_packed,
            std::size_t(fendrake_webview2_loader_packed_end - fendrake_webview2_loader_packed)};
}

std::size_t loader_size() {
    return std::size_t(fendrake_webview2_loader_size);
}

std::optional<std::string> unpack_loader() {
    return unpack(packed_loader(), loader_size());
}

} // namespace shell::webview2
