// The product's name and this program's, from which every file, folder and
// window name is derived. Below every layer, so that the engine, the shell
// and the entry all take them from here.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

namespace names {

inline constexpr std::string_view display_name = "Fendrake Tweaks";
// The display name without its second word: the maker's short name.
inline constexpr std::string_view short_name = display_name.substr(0, display_name.find(' '));

namespace detail {

// The parts joined at compile time, into storage that lasts as long as the
// program (so that the result can be a string_view constant).
template <const std::string_view&... parts> struct Joined {
    static constexpr auto chars = [] {
        std::array<char, (parts.size() + ...)> out{};
        std::size_t at = 0;
        ((at += parts.copy(out.data() + at, parts.size())), ...);
        return out;
    }();
    static constexpr std::string_view value{chars.data(), chars.size()};
};

// The text in ASCII small letters, in storage that lasts as long as the
// program.
template <const std::string_view& text> struct Lowered {
    static constexpr auto chars = [] {
        std::array<char, text.size()> out{};
        for (std::size_t i = 0; i < text.size(); ++i)
            out[i] = text[i] >= 'A' && text[i] <= 'Z' ? char(text[i] - 'A' + 'a') : text[i];
        return out;
    }();
    static constexpr std::string_view value{chars.data(), chars.size()};
};

inline constexpr std::string_view setup = " Setup";
inline constexpr std::string_view webview_folder = "-Setup-webview-";
inline constexpr std::string_view own_temp_folder = "-Setup-temp-";

} // namespace detail

// This program's name, and its window's title: "Fendrake Setup".
inline constexpr std::string_view setup_name = detail::Joined<short_name, detail::setup>::value;
// How the web view's folders in the temporary folder begin:
// "Fendrake-Setup-webview-", then a process id, "-" and random hex digits.
inline constexpr std::string_view webview_folder_prefix =
    detail::Joined<short_name, detail::webview_folder>::value;
// On POSIX, this user's own folder inside a temporary folder that others may
// write to: "Fendrake-Setup-temp-", then the user's id.
inline constexpr std::string_view own_temp_folder_prefix =
    detail::Joined<short_name, detail::own_temp_folder>::value;

} // namespace names
