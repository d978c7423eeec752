#include "platform/path.h"

namespace platform {
namespace {

#ifdef _WIN32
constexpr NativeChar separator = L'\\';
constexpr bool is_separator(NativeChar c) {
    return c == L'\\' || c == L'/';
}
constexpr bool is_drive_letter(NativeChar c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z');
}
#else
constexpr NativeChar separator = '/';
constexpr bool is_separator(NativeChar c) {
    return c == '/';
}
#endif

} // namespace

std::size_t Path::root_length() const {
    const NativeString& p = native_;
    std::size_t n = 0;
#ifdef _WIN32
    if (p.size() >= 2 && is_drive_letter(p[0]) && p[1] == L':') {
        n = 2; // "C:" and the separators after it
    } else if (p.size() >= 2 && is_separator(p[0]) && is_separator(p[1])) {
        // "\\server\share" is the root of everything below it.
        n = 2;
        for (int names = 0; names < 2 && n < p.size(); ++names) {
            while (n < p.size() && !is_separator(p[n]))
                ++n;
            if (names == 0 && n < p.size())
                ++n;
        }
    }
#endif
    while (n < p.size() && is_separator(p[n]))
        ++n;
    return n;
}

std::size_t Path::file_name_start() const {
    const std::size_t root = root_length();
    std::size_t start = native_.size();
    while (start > root && !is_separator(native_[start - 1]))
        --start;
    return start;
}

Path Path::operator/(const Path& relative) const {
    Path joined = *this;
    joined /= relative;
    return joined;
}

Path& Path::operator/=(const Path& relative) {
    if (!native_.empty() && !is_separator(native_.back()))
        native_ += separator;
    native_ += relative.native_;
    return *this;
}

Path Path::parent() const {
    const std::size_t root = root_length();
    std::size_t end = file_name_start();
    while (end > root && is_separator(native_[end - 1]))
        --end;
    return Path(native_.substr(0, end));
}

Path Path::file_name() const {
    return Path(native_.substr(file_name_start()));
}

Path Path::with_file_name(const NativeString& name) const {
    return Path(native_.substr(0, file_name_start()) + name);
}

} // namespace platform
