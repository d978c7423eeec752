// Who and where the running program is, and what its environment says.
#include "names/product_names.h"
#include "platform/platform.h"

#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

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

} // namespace

std::optional<Path> temp_folder() {
    // A relative folder would be taken under whatever folder the program was
    // started from.
    const Path shared = env_path("TMPDIR").value_or(Path("/tmp"));
    if (!shared.is_absolute())
        return std::nullopt;
    struct stat info;
    if (::stat(shared.c_str(), &info) == 0 && is_private(info))
        return shared;
    // A folder that others may write to (/tmp itself) is never used as it
    // is: anyone could plant the names the program writes, or take them over
    // once written. A folder of this user's own inside it is, made on first
    // use; one of that name that someone else made is refused.
    const Path own =
        shared / Path(std::string(names::own_temp_folder_prefix) + std::to_string(::geteuid()));
    ::mkdir(own.c_str(), 0700);
    if (::lstat(own.c_str(), &info) != 0 || !is_private(info) || (info.st_mode & 077) != 0)
        return std::nullopt;
    return own;
}

} // namespace platform
