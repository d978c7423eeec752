// A folder held by descriptor, and what is done inside it: every name is
// opened relative to the held folder and never followed.
#include "platform/platform.h"

#include "platform/posix/fd.h"
#include "platform/posix/folder_tree.h"

#include <cerrno>
#include <fcntl.h>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

using posix::UniqueFd;

struct HeldFolder::Handle {
    UniqueFd parent; // the folder holding it, to remove it by name
    std::string name;
    UniqueFd self;
    FileIdentity identity;
};

namespace {

constexpr int held_folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

FileIdentity identity_of(const struct stat& info) {
    return FileIdentity{static_cast<std::uint64_t>(info.st_dev),
                        static_cast<std::uint64_t>(info.st_ino)};
}

// One plain name inside the folder: never a path that leaves it.
bool is_plain_name(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

} // namespace

std::optional<HeldFolder> hold_folder(const Path& folder, bool /*for_deleting*/) {
    std::string path = folder.native();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const Path trimmed(path);
    const std::string name = trimmed.file_name().native();
    if (!is_plain_name(name))
        return std::nullopt;
    const Path parent_path = trimmed.parent().empty() ? Path(".") : trimmed.parent();
    UniqueFd parent(::open(parent_path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!parent)
        return std::nullopt;
    // O_NOFOLLOW refuses a link at the name itself.
    UniqueFd self(::openat(parent.get(), name.c_str(), held_folder_flags));
    struct stat info;
    if (!self || ::fstat(self.get(), &info) != 0)
        return std::nullopt;
    return HeldFolder(
        new HeldFolder::Handle{std::move(parent), name, std::move(self), identity_of(info)});
}

HeldFolder::~HeldFolder() {
    delete handle_;
}

std::optional<FileIdentity> HeldFolder::identity() const {
    return handle_ ? std::optional(handle_->identity) : std::nullopt;
}

bool HeldFolder::has(const Path& name) const {
    struct stat info;
    return handle_ && is_plain_name(name.native()) &&
           ::fstatat(handle_->self.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0;
}

std::optional<FileIdentity> HeldFolder::write_new_file(const Path& name,
                                                       std::span<const std::byte> bytes) const {
    if (!handle_ || !is_plain_name(name.native()))
        return std::nullopt;
    const int folder = handle_->self.get();
    // unlinkat removes a link as itself, and only this name of a file with
    // others; a folder at the name stays, and the create below fails.
    if (::unlinkat(folder, name.c_str(), 0) != 0 && errno != ENOENT)
        return std::nullopt;
    UniqueFd file(
        ::openat(folder, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666));
    struct stat info;
    if (!file || !posix::write_all(file.get(), bytes.data(), bytes.size()) ||
        ::fstat(file.get(), &info) != 0 || !posix::close_checked(file.release()))
        return std::nullopt;
    return identity_of(info);
}

bool HeldFolder::delete_file_if(const Path& name, const FileIdentity& made) const {
    if (!handle_ || !is_plain_name(name.native()))
        return false;
    // Within this user's own folder only this user could swap the name
    // between the look and the unlink. (A file number freed by a deletion
    // can be given to the next new file: a file replaced after the written
    // one was deleted may pass for it.)
    struct stat info;
    return ::fstatat(handle_->self.get(), name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           identity_of(info) == made && ::unlinkat(handle_->self.get(), name.c_str(), 0) == 0;
}

bool HeldFolder::delete_all() {
    if (!handle_)
        return false;
    const std::unique_ptr<Handle> held(std::exchange(handle_, nullptr));
    // What is cleared is the folder held, wherever it has been moved; its
    // name is removed only while it still names that folder (then empty:
    // rmdir removes nothing else).
    const bool cleared = posix::clear_folder(held->self.release());
    struct stat info;
    return ::fstatat(held->parent.get(), held->name.c_str(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           identity_of(info) == held->identity &&
           ::unlinkat(held->parent.get(), held->name.c_str(), AT_REMOVEDIR) == 0 && cleared;
}

} // namespace platform
