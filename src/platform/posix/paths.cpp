// Native paths (bytes of any kind) as UTF-8 text and back.
#include "platform/platform.h"

#include "text/text.h"

namespace platform {

std::string path_text(const Path& path) {
    return text::utf8_lossy(path.native());
}

Path text_path(std::string_view utf8) {
    return Path(std::string(utf8));
}

} // namespace platform
