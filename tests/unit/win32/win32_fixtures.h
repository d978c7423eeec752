// Fixtures for the Win32 unit tests: scratch folders, links, small files.
#pragma once

#include "unit/contract/fixture.h"

#include <filesystem>
#include <string>

namespace fixtures {

namespace fs = std::filesystem;

// A new empty folder under the temporary folder, deleted with its contents
// when the test ends: the contract test's own.
using ScratchFolder = contract::Scratch;

// A junction (mount-point reparse point) at `link` to the folder `target`.
// Wine 8 cannot make junctions (FSCTL_SET_REPARSE_POINT answers "not
// supported"); there the link is a Unix symbolic link made by /bin/ln, which
// Wine lists as a folder reparse point with tag 0, and which no Win32 call
// of Wine can remove.
enum class Link { junction, wine_unix_link, none };
Link make_junction(const fs::path& link, const fs::path& target);

// The folder of the running test program.
fs::path program_folder();

// A copy at `at` of the probe program, which notes its arguments beside
// itself (`at` + ".args") when it runs; a failed copy fails the test.
fs::path place_probe(const fs::path& at);

} // namespace fixtures
