// Brotli compression of one asset at the highest quality.
#pragma once

#include <string>
#include <string_view>

namespace pageproc {

enum class Content { text, font, generic };

std::string brotli_compress(std::string_view bytes, Content content);

} // namespace pageproc
