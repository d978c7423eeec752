// Fixed names shared by the stand-ins and the tests that drive them.
#pragma once

#include <string_view>

namespace standin {

// The stand-in package's own key name, under both Uninstall and Software.
inline constexpr std::string_view package_key_name = "{6F1C2B7E-93A4-4D0B-8E51-2C7A9D4F0B13}";

inline constexpr std::string_view uninstall_root =
    "HKCU/Software/Microsoft/Windows/CurrentVersion/Uninstall";
inline constexpr std::string_view software_root = "HKCU/Software";

// The demo product carries its product version in its bytes: this marker,
// then a field of this many bytes holding the version, padded with NULs.
inline constexpr std::string_view version_marker = "FENDRAKE-PRODUCT-VERSION:";
inline constexpr std::size_t version_field_size = 32;

} // namespace standin
