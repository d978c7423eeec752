// What the POSIX files share of the tree deletion.
#pragma once

namespace platform::posix {

// Removes everything inside the folder open at `folder` (closed here),
// never following a link. Goes on past failures; true when everything went.
bool clear_folder(int folder);

} // namespace platform::posix
