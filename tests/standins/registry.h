// The registry the PowerShell stand-in acts on, under HKEY_CURRENT_USER only.
// Keys are written as "HKCU/Software/..." ("/" or "\" between components).
// Kept by registry_files.cpp: the file registry under $FENDRAKE_REGISTRY
// (the Windows build's tests run the real PowerShell on the real registry).
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace registry {

// Why the registry cannot be used at all; nothing when it can.
std::optional<std::string> unavailable();

// Names of the key's subkeys in the registry's own order; empty when the
// key is missing.
std::vector<std::string> subkeys(std::string_view key);

// A value as PowerShell shows it in a string: text as stored, a number in
// decimal; nothing when the key or the value is missing.
std::optional<std::string> get_value(std::string_view key, std::string_view name);

// Sets a string value, creating the key when missing. False on failure.
bool set_string(std::string_view key, std::string_view name, std::string_view text);

} // namespace registry
