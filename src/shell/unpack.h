// Bytes the program carries Brotli-compressed: the page's files and, on
// Windows, the web view's loader DLL.
#pragma once

#include <cstddef>
#include <optional>
#include <span>
#include <string>

namespace shell {

// The bytes that `packed` decompresses to; nothing when they are not a whole
// Brotli stream of exactly `size` bytes.
std::optional<std::string> unpack(std::span<const unsigned char> packed, std::size_t size);

} // namespace shell
