// The web view's loader DLL as the program carries it: Brotli-compressed at
// build time (webview2.cmake), with its size unpacked.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace shell::webview2 {

std::span<const unsigned char> packed_loader();
std::size_t loader_size();

// The DLL's bytes; nothing when the carried bytes do not unpack to exactly
// its size.
std::optional<std::string> unpack_loader();

} // namespace shell::webview2
