// What the platform contract test needs of each system: a scratch folder,
// links to folders, and looks at files that the contract itself does not
// offer. One implementation per system beside this header.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace contract {

namespace fs = std::filesystem;

// A new empty folder under the temporary folder, deleted with its contents
// (links removed, never followed) when the test ends.
class Scratch {
  public:
    Scratch();
    ~Scratch();
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    const fs::path& path() const { return path_; }
    fs::path operator/(const fs::path& name) const { return path_ / name; }

  private:
    fs::path path_;
};

// A link at `link` to the folder `target`: a symbolic link on POSIX, a
// junction on Windows. Wine cannot make junctions; there the link is a Unix
// symbolic link, which Wine lists as a folder reparse point and which no
// Win32 call of Wine can remove or write through.
enum class Link { removable, wine_unix_link, none };
Link link_folder(const fs::path& link, const fs::path& target);

// The size folder_size counts for a link: the length of its target on
// POSIX, none on Windows.
std::uint64_t link_size(const fs::path& link, const fs::path& target);

// A text's bytes, as the platform's write_held takes them.
inline std::span<const std::byte> bytes_of(const std::string& text) {
    return std::as_bytes(std::span(text));
}

void put(const fs::path& file, const std::string& bytes);
std::string get(const fs::path& file);
void make_read_only(const fs::path& file);
bool is_read_only(const fs::path& file);

// Whether a written package could be started (every file can on Windows).
bool runnable(const fs::path& file);

// Another spelling of the same path: letter case on Windows, a "." on POSIX.
fs::path other_spelling(const fs::path& path);

// Whether only this user (and on Windows the system account) may use the
// folder, and this user owns it.
bool private_to_this_user(const fs::path& folder);

} // namespace contract
