// The window `main` as the program builds it. Both backends read these.
#pragma once

#include "names/product_names.h"

#include <cstdint>
#include <string_view>

namespace shell::window_config {

inline constexpr std::string_view title = names::setup_name;
// Inner size in logical pixels; the backend scales them with the display.
inline constexpr int width = 760;
inline constexpr int height = 540;
// The page's own background, shown before the page has painted: #080c13.
inline constexpr std::uint8_t background_red = 0x08;
inline constexpr std::uint8_t background_green = 0x0c;
inline constexpr std::uint8_t background_blue = 0x13;

// The page's own origin, named once. Each backend spells it the way its web
// view can serve it (origin.h); navigation never leaves it.
inline constexpr std::string_view site = "fendrake";
inline constexpr std::string_view start_path = "/index.html";

} // namespace shell::window_config
