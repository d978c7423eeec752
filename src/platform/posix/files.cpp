// Single files and folders: metadata query, folder creation, delete, and
// the relaunch copy.
#include "platform/platform.h"

#include "platform/posix/fd.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

using posix::UniqueFd;

bool exists(const Path& path) {
    // The entry itself: a link whose target is gone still occupies the name.
    struct stat info;
    return ::lstat(path.c_str(), &info) == 0;
}

std::optional<FileIdentity> file_identity(const Path& path) {
    struct stat info;
    if (::stat(path.c_str(), &info) != 0)
        return std::nullopt;
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

std::optional<Path> final_path(const Path& path) {
    char* resolved = ::realpath(path.c_str(), nullptr);
    if (resolved == nullptr)
        return std::nullopt;
    Path result(resolved);
    std::free(resolved);
    return result;
}

bool create_folders(const Path& folder) {
    struct stat info;
    if (::stat(folder.c_str(), &info) == 0)
        return S_ISDIR(info.st_mode);
    const Path parent = folder.parent();
    if (!parent.empty() && parent != folder && !create_folders(parent))
        return false;
    // Someone else may make it in between: what counts is that it is there.
    ::mkdir(folder.c_str(), 0777);
    return ::stat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool delete_file(const Path& path) {
    return ::unlink(path.c_str()) == 0;
}

std::optional<HeldFile> copy_held(const Path& from, const Path& to) {
    // The source is this program's own running file, which nobody can write:
    // its bytes are written from a mapping of it.
    UniqueFd in(posix::open_retrying(from.c_str(), O_RDONLY | O_CLOEXEC));
    struct stat source;
    if (!in || ::fstat(in.get(), &source) != 0 || !S_ISREG(source.st_mode) || source.st_size == 0)
        return std::nullopt;
    const std::size_t size = std::size_t(source.st_size);
    void* view = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, in.get(), 0);
    if (view == MAP_FAILED)
        return std::nullopt;
    // Nothing may be at `to` yet.
    auto held =
        platform::exists(to)
            ? std::nullopt
            : posix::write_new_held(to, std::span(static_cast<const std::byte*>(view), size),
                                    source.st_mode & 0777);
    ::munmap(view, size);
    return held;
}

} // namespace platform
