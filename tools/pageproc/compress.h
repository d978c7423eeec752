// Brotli compression of one asset, into a stream that decodes without
// Brotli's built-in dictionary (the Windows program's decoder has none).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pageproc {

enum class Content { text, font, generic };

struct Compressed {
    std::string stream;
    int quality; // Brotli's quality, 0 to 11
};

// At the highest quality whose stream, decoded without the dictionary, gives
// the bytes back; nothing when no quality does (never seen: qualities 0 and 1
// use no dictionary).
std::optional<Compressed> brotli_compress(std::string_view bytes, Content content);

// Whether the stream decodes without the dictionary to exactly these bytes.
bool decodes_without_dictionary(std::string_view stream, std::string_view bytes);

} // namespace pageproc
