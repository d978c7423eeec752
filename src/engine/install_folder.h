// Where the product is, or is to be, installed, and the registry scripts
// that find it, record it and read the installed executable's version.
#pragma once

#include <filesystem>
#include <string>

namespace engine {

namespace fs = std::filesystem;

// %LOCALAPPDATA%\Programs\Fendrake Tweaks (relative when LOCALAPPDATA is
// unset or not valid Unicode).
fs::path default_install_folder();

// %LOCALAPPDATA%\Programs\Fendrake: where older versions installed.
fs::path legacy_install_folder();

// The folder of the existing installation when the registry names one that
// holds the product executable and is not the legacy folder; otherwise the
// default install folder. Never fails.
fs::path find_install_folder();

// Writes the folder as the product key's InstallLocation, so that the
// package installs there. Does nothing when no uninstall entry exists.
void record_install_location(const fs::path& folder);

// The file's product version, trimmed, or the empty text.
std::string read_product_version(const fs::path& file);

// The script texts, exactly as PowerShell receives them.
std::string lookup_script();
std::string record_script(const fs::path& folder);
std::string version_script(const fs::path& file);

// Path equality component by component: separators, doubled separators, a
// trailing separator and "." components make no difference; letter case
// does, except in a drive letter.
bool same_path(const fs::path& a, const fs::path& b);

} // namespace engine
