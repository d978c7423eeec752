// What the shared part of the platform layer asks of each system's half.
// Only the platform layer includes this header.
#pragma once

#include "platform/platform.h"

#include <optional>
#include <string_view>
#include <vector>

namespace platform::half {

// A name beside `path` for a new file of this process: "." and the file's
// name, then the process id and a count, so that no two calls give the same.
Path temporary_sibling(const Path& path);

// Writes the bytes as a new file beside `path` and renames it over `path`;
// the identity of the file written, or nothing, with nothing left behind,
// when either step fails.
std::optional<FileIdentity> replace_by_rename(const Path& path, std::string_view bytes);

// Empties the file at `path` (or creates it) through its own handle and
// writes the bytes into it, alongside readers that hold it open where the
// system allows that; never a link, a folder or a file with other names.
// The identity of the file written, or nothing.
std::optional<FileIdentity> rewrite_in_place(const Path& path, std::string_view bytes);

// Whether the entry at `path`, opened as itself, is the file `written` and
// holds exactly the bytes.
bool holds(const Path& path, const FileIdentity& written, std::string_view bytes);

// The folder this program runs from, which a sweep never deletes: it is
// named for the process that started it, which has ended by the time a sweep
// finds it. Taken once for a sweep; a folder whose identity cannot be read is
// not it.
class OwnFolder {
  public:
    OwnFolder();
    bool is(const std::optional<FileIdentity>& folder) const { return own_ && folder == own_; }

  private:
    std::optional<FileIdentity> own_;
};

} // namespace platform::half
