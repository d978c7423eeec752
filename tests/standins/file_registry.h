// A registry kept as a folder tree, for the POSIX stand-ins and the tests
// that prepare their fixtures. A key is a folder under the registry root
// ($FENDRAKE_REGISTRY); a value is a file "<ValueName>.val" in it holding the
// raw UTF-8 text (DWORDs as decimal text). Key and value names match without
// regard to ASCII letter case, and subkeys are listed in the order the real
// registry keeps them: sorted by their upper-cased names.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace file_registry {

namespace fs = std::filesystem;

// Key paths are written like registry paths: components separated by "/" or
// "\", the hive first ("HKCU" or "HKCU:"), e.g.
// "HKCU/Software/Microsoft/Windows/CurrentVersion/Uninstall/{GUID}".
// A path with a "." or ".." component names no key: it could leave the root.

// The root from $FENDRAKE_REGISTRY; nothing when unset or empty.
std::optional<fs::path> root_from_environment();

// The folder of an existing key, each component matched without regard to
// case; nothing when the key does not exist.
std::optional<fs::path> find_key(const fs::path& root, std::string_view key);

// The folder of the key, created with any missing parents (existing
// components are reused whatever their case); nothing on failure.
std::optional<fs::path> create_key(const fs::path& root, std::string_view key);

// Names of the key's subkeys, in registry order; empty when the key is missing.
std::vector<std::string> subkeys(const fs::path& root, std::string_view key);

// A value's text; nothing when the key or the value does not exist.
std::optional<std::string> get_value(const fs::path& root, std::string_view key,
                                     std::string_view name);

// Sets a value, creating the key when missing. An existing value of the
// same name in another case keeps its stored name. The file is replaced
// atomically. False on failure.
bool set_value(const fs::path& root, std::string_view key, std::string_view name,
               std::string_view text);
bool set_dword(const fs::path& root, std::string_view key, std::string_view name,
               std::uint32_t value);

// ASCII-only case-insensitive comparisons, as the stand-ins use them.
bool equal_ignoring_case(std::string_view a, std::string_view b);
bool registry_order(std::string_view a, std::string_view b);

} // namespace file_registry
