// Who and where the running program is, and what its environment says.
#include "names/product_names.h"
#include "platform/platform.h"

#include <cstdlib>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>
#include <vector>

namespace platform {

std::optional<Path> own_executable_path() {
    // The link's target can be longer than any fixed buffer: grow until the
    // answer fits with room to spare (readlink does not say it truncated).
    std::string buffer(256, '\0');
    for (;;) {
        const ssize_t n = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
        if (n < 0)
            return std::nullopt;
        if (static_cast<std::size_t>(n) < buffer.size()) {
            buffer.resize(static_cast<std::size_t>(n));
            return Path(std::move(buffer));
        }
        buffer.resize(buffer.size() * 2);
    }
}

std::uint32_t process_id() {
    return static_cast<std::uint32_t>(::getpid());
}

std::optional<Path> env_path(const char* name) {
    // An empty value counts as unset, as it does on Windows, where setting a
    // variable to nothing removes it.
    const char* value = std::getenv(name);
    if (value == nullptr || *value == '\0')
        return std::nullopt;
    return Path(value);
}

namespace {

// A folder of this user's own: a real folder (not a link) that nobody else
// may put anything in.
bool is_private(const struct stat& info) {
    return S_ISDIR(info.st_mode) && info.st_uid == ::geteuid() && (info.st_mode & 022) == 0;
}

// The folder to use inside a shared one, or nothing. The name
// "Fendrake-Setup-temp-" and the user's id, made on first use, where a
// caller finds the result file; when someone else took that name (or made
// it a link, or opened it to others), a new folder of a random name in its
// place, for this process's run.
std::optional<Path> own_folder_in(const Path& shared) {
    const std::string name =
        std::string(names::own_temp_folder_prefix) + std::to_string(::geteuid());
    const Path own = shared / Path(name);
    ::mkdir(own.c_str(), 0700);
    struct stat info;
    if (::lstat(own.c_str(), &info) == 0 && is_private(info) && (info.st_mode & 077) == 0)
        return own;
    // Made once for each shared folder asked about, so that every part of
    // one run uses the same.
    static std::mutex made_lock;
    static std::vector<std::pair<Path, Path>> made;
    const std::lock_guard lock(made_lock);
    for (const auto& [in, fresh] : made)
        if (in == shared)
            return fresh;
    std::string fresh = (shared / Path(name + "-XXXXXX")).native();
    if (::mkdtemp(fresh.data()) == nullptr)
        return std::nullopt;
    made.emplace_back(shared, Path(fresh));
    return Path(std::move(fresh));
}

} // namespace

std::optional<Path> temp_folder() {
    // A relative folder would be taken under whatever folder the program was
    // started from.
    const Path shared = env_path("TMPDIR").value_or(Path("/tmp"));
    if (!shared.is_absolute())
        return std::nullopt;
    struct stat info;
    if (::stat(shared.c_str(), &info) != 0 || !S_ISDIR(info.st_mode))
        return std::nullopt;
    if (is_private(info))
        return shared;
    // A folder that others may write to (/tmp itself) is never used as it
    // is: anyone could plant the names the program writes, or take them over
    // once written. One without the sticky bit is not used at all: there
    // anyone may also rename or delete this user's own folder inside it.
    if ((info.st_mode & 022) != 0 && (info.st_mode & S_ISVTX) == 0)
        return std::nullopt;
    return own_folder_in(shared);
}

} // namespace platform
