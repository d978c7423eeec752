// A program file that carries the product executable's name would be
// mistaken for the product (the update closes processes of that name), so it
// restarts itself from a copy under another name.
#pragma once

#include "platform/platform.h"

#include <string_view>
#include <vector>

namespace entry {

// The file name equals "Fendrake Tweaks.exe" byte for byte, folding only
// A-Z to a-z.
bool is_product_executable_name(std::string_view file_name);

// When the program's own file has the product executable's name, copies it to
// "Fendrake-Setup-run-<pid>/Fendrake Setup.exe" in the temporary folder, a
// folder made afresh for it, and starts the copy with the same arguments. Returns true when the
// copy has started; every failure returns false and the program runs in place.
bool relaunch_if_named_like_product(const std::vector<platform::NativeString>& args);

// Deletes the relaunch folders in the temporary folder whose relaunching
// process has ended. A copy still running from one cannot lose its file on
// Windows, where a running program's file cannot be deleted.
void remove_ended_relaunch_folders();

} // namespace entry
