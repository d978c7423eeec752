// A file system path as the operating system spells it: UTF-16 on Windows,
// bytes on POSIX, held as given and never converted on the way. Only the few
// operations the program needs, so that no locale or stream code comes with
// it; text_path and path_text are its one door to UTF-8.
#pragma once

#include <concepts>
#include <cstddef>
#include <string>
#include <type_traits>
#include <utility>

namespace platform {

#ifdef _WIN32
using NativeChar = wchar_t;
#else
using NativeChar = char;
#endif
using NativeString = std::basic_string<NativeChar>;

// Whose rules split a path into root, folders and name. Paths are always read
// by the native rules; the other style is there so that both can be tested on
// any system.
enum class PathStyle { posix, windows };
#ifdef _WIN32
inline constexpr PathStyle native_style = PathStyle::windows;
#else
inline constexpr PathStyle native_style = PathStyle::posix;
#endif

class Path {
  public:
    // From the system's own spelling, as it is: no conversion happens.
    Path() = default;
    Path(NativeString native) : native_(std::move(native)) {}
    Path(const NativeChar* native) : native_(native) {}

    // Any path type that holds the same native string converts (the
    // standard library's, in tests) without this header having to know it.
    template <class Other>
    requires(!std::same_as<Other, Path> &&
             requires(const Other& other) {
                 { other.native() } -> std::convertible_to<const NativeString&>;
             }) Path(const Other& other)
        : native_(other.native()) {}

    const NativeString& native() const { return native_; }
    const NativeChar* c_str() const { return native_.c_str(); }
    bool empty() const { return native_.empty(); }

    // The path with `relative` appended after one separator (none is added
    // when this path is empty or already ends with one).
    Path operator/(const Path& relative) const;
    Path& operator/=(const Path& relative);

    // The folder the last component lies in: "/a/b" gives "/a", "/a" gives
    // "/", "C:\a" gives "C:\", a root gives itself and a single name gives
    // the empty path. A trailing separator counts as an empty last component.
    // Roots on Windows: "C:\", "\\server\share\", and the device paths
    // "\\?\C:\", "\\?\UNC\server\share\", "\\.\device\" and
    // "\\?\GLOBALROOT\Device\name\".
    Path parent(PathStyle style = native_style) const;

    // The last component: "b" for "/a/b", empty for "/a/b/" or a root.
    Path file_name(PathStyle style = native_style) const;

    // The path with its last component replaced by `name`.
    Path with_file_name(const NativeString& name, PathStyle style = native_style) const;

    // Whether the path names the same thing from any current folder: "/a"
    // on POSIX; "C:\a", "\\server\share\a" and the device paths on Windows,
    // where "a", "C:a" and "\a" depend on the current folder or drive.
    bool is_absolute(PathStyle style = native_style) const;

    bool operator==(const Path&) const = default;

  private:
    // How many leading characters are the root ("/", "C:\", "\\server\share\").
    std::size_t root_length(PathStyle style) const;
    std::size_t file_name_start(PathStyle style) const;

    NativeString native_;
};

} // namespace platform
