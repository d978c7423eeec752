// Where the product is, or is to be, installed, and the registry scripts
// that find it, record it and read the installed executable's version.
#pragma once

#include "platform/path.h"

#include <string>

namespace engine {

// %LOCALAPPDATA%\Programs\Fendrake Tweaks (relative when LOCALAPPDATA is
// unset or not valid Unicode).
platform::Path default_install_folder();

// %LOCALAPPDATA%\Programs\Fendrake: where older versions installed.
platform::Path legacy_install_folder();

// The product executable in `folder`.
platform::Path product_executable_in(const platform::Path& folder);

// Whether the product is installed in `folder`: its executable is there.
bool holds_product(const platform::Path& folder);

// The folder of the existing installation when the registry names one that
// holds the product executable and is not the legacy folder; otherwise the
// default install folder. Never fails.
platform::Path find_install_folder();

// Writes the folder as the product key's InstallLocation, so that the
// package installs there. Does nothing when no uninstall entry exists.
void record_install_location(const platform::Path& folder);

// The file's product version, trimmed, or the empty text.
std::string read_product_version(const platform::Path& file);

// The script texts, exactly as PowerShell receives them: the lookup and the
// version script inside the block that prints their answer in ASCII
// (printing_ascii), the record script, whose output is never read, alone.
std::string lookup_script();
std::string record_script(const platform::Path& folder);
std::string version_script(const platform::Path& file);

// Path equality component by component: separators, doubled separators, a
// trailing separator and "." components make no difference; letter case
// does, except in a drive letter.
bool same_path(const platform::Path& a, const platform::Path& b);

} // namespace engine
