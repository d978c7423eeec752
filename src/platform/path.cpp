#include "platform/path.h"

namespace platform {
namespace {

#ifdef _WIN32
constexpr NativeChar separator = L'\\';
#else
constexpr NativeChar separator = '/';
#endif

constexpr bool is_separator(NativeChar c, PathStyle style) {
    // In the other style a backslash is an ordinary character of a name.
    return c == NativeChar('/') || (style == PathStyle::windows && c == NativeChar('\\'));
}

constexpr bool is_drive_letter(NativeChar c) {
    return (c >= NativeChar('A') && c <= NativeChar('Z')) ||
           (c >= NativeChar('a') && c <= NativeChar('z'));
}

// Past `count` components from `at`, each with the separator after it.
std::size_t skip_components(const NativeString& p, std::size_t at, int count) {
    // A path with fewer components ends the loop early, and the result is then the path's length.
    for (int i = 0; i < count && at < p.size(); ++i) {
        while (at < p.size() && !is_separator(p[at], PathStyle::windows))
            ++at;
        if (at < p.size())
            ++at;
    }
    return at;
}

// Whether the component at `at` is `name`, ASCII letters in any case.
bool component_is(const NativeString& p, std::size_t at, const char* name) {
    for (; *name != '\0'; ++at, ++name) {
        if (at >= p.size())
            return false;
        NativeChar c = p[at];
        // Only the path's letter is folded, so `name` must be given in capitals.
        if (c >= NativeChar('a') && c <= NativeChar('z'))
            c = NativeChar(c - 'a' + 'A');
        if (c != NativeChar(*name))
            return false;
    }
    // The component must end here too: "UNCLE" is not "UNC".
    return at == p.size() || is_separator(p[at], PathStyle::windows);
}

std::size_t windows_root_length(const NativeString& p) {
    if (p.size() >= 2 && is_drive_letter(p[0]) && p[1] == NativeChar(':'))
        return 2; // "C:" and the separators after it
    if (p.size() < 2 || !is_separator(p[0], PathStyle::windows) ||
        !is_separator(p[1], PathStyle::windows))
        return 0;
    // Device paths: "\\?\" or "\\.\", then what names the volume or share.
    if (p.size() >= 4 && (p[2] == NativeChar('?') || p[2] == NativeChar('.')) &&
        is_separator(p[3], PathStyle::windows)) {
        // These two prefixes need three components and must be tested before the general case,
        // which would end the root after one.
        if (component_is(p, 4, "UNC"))
            return skip_components(p, 4, 3); // UNC\server\share
        if (component_is(p, 4, "GLOBALROOT"))
            return skip_components(p, 4, 3); // GLOBALROOT\Device\name
        return skip_components(p, 4, 1);     // C:, Volume{...}, a device
    }
    // "\\server\share" is the root of everything below it.
    return skip_components(p, 2, 2);
}

} // namespace

std::size_t Path::root_length(PathStyle style) const {
    // The loop below adds the separators: "C:\a" has a root of 3, "C:a" one of 2, and "\a", with
    // no volume, one of 1.
    std::size_t n = style == PathStyle::windows ? windows_root_length(native_) : 0;
    while (n < native_.size() && is_separator(native_[n], style))
        ++n;
    return n;
}

std::size_t Path::file_name_start(PathStyle style) const {
    const std::size_t root = root_length(style);
    // A path that ends in a separator gives an empty file name, as does one that is all root.
    std::size_t start = native_.size();
    while (start > root && !is_separator(native_[start - 1], style))
        --start;
    return start;
}

bool Path::is_absolute(PathStyle style) const {
    if (style == PathStyle::posix)
        return !native_.empty() && native_[0] == NativeChar('/');
    // A drive letter counts only with a separator after it; two leading
    // separators begin a share or a device path.
    if (native_.size() >= 3 && is_drive_letter(native_[0]) && native_[1] == NativeChar(':'))
        return is_separator(native_[2], style);
    return native_.size() >= 2 && is_separator(native_[0], style) &&
           is_separator(native_[1], style);
}

Path Path::operator/(const Path& relative) const {
    Path joined = *this;
    joined /= relative;
    return joined;
}

Path& Path::operator/=(const Path& relative) {
    // An empty left side gets no separator, which would turn a relative path into a rooted one.
    // The right side is appended even when it is rooted itself; it does not replace the left.
    if (!native_.empty() && !is_separator(native_.back(), native_style))
        native_ += separator;
    native_ += relative.native_;
    return *this;
}

Path Path::parent(PathStyle style) const {
    const std::size_t root = root_length(style);
    std::size_t end = file_name_start(style);
    // "C:\a\b.txt" is cut to "C:\a", but "C:\b.txt" keeps its separator because that belongs to
    // the root. The parent of a root is the root itself.
    while (end > root && is_separator(native_[end - 1], style))
        --end;
    return Path(native_.substr(0, end));
}

Path Path::file_name(PathStyle style) const {
    return Path(native_.substr(file_name_start(style)));
}

Path Path::with_file_name(const NativeString& name, PathStyle style) const {
    return Path(native_.substr(0, file_name_start(style)) + name);
}

} // namespace platform
