// Whole folder trees: deleting and measuring them without following links.
// Every step works relative to an open folder descriptor and never follows a
// symbolic link, so a link swapped in mid-walk cannot redirect it.
#include "platform/posix/folder_tree.h"
#include "platform/platform.h"

#include <cerrno>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

constexpr int folder_flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;

bool is_dot_or_dot_dot(const char* name) {
    return name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'));
}

// The names in the folder open at `folder`, read in full before anything in
// it changes. Takes over the descriptor.
std::optional<std::vector<std::string>> list_names(int folder) {
    DIR* listing = ::fdopendir(folder);
    if (listing == nullptr) {
        ::close(folder);
        return std::nullopt;
    }
    std::vector<std::string> names;
    while (const dirent* entry = ::readdir(listing))
        if (!is_dot_or_dot_dot(entry->d_name))
            names.emplace_back(entry->d_name);
    ::closedir(listing);
    return names;
}

} // namespace

namespace posix {

bool clear_folder(int folder) {
    const int self = ::dup(folder);
    const auto names = list_names(folder);
    if (self < 0 || !names) {
        if (self >= 0)
            ::close(self);
        return false;
    }
    bool all_gone = true;
    for (const std::string& name : *names) {
        // unlinkat never follows: a link goes as the link it is.
        if (::unlinkat(self, name.c_str(), 0) == 0 || errno == ENOENT)
            continue;
        if (errno != EISDIR && errno != EPERM) {
            all_gone = false;
            continue;
        }
        const int child = ::openat(self, name.c_str(), folder_flags);
        if (child < 0) {
            all_gone = false;
            continue;
        }
        if (!posix::clear_folder(child))
            all_gone = false;
        if (::unlinkat(self, name.c_str(), AT_REMOVEDIR) != 0)
            all_gone = false;
    }
    ::close(self);
    return all_gone;
}

} // namespace posix

namespace {

std::uint64_t size_of(int folder) {
    const int self = ::dup(folder);
    const auto names = list_names(folder);
    if (self < 0 || !names) {
        if (self >= 0)
            ::close(self);
        return 0;
    }
    std::uint64_t total = 0;
    for (const std::string& name : *names) {
        struct stat info;
        if (::fstatat(self, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0)
            continue; // vanished or unreadable: skipped
        if (S_ISDIR(info.st_mode)) {
            const int child = ::openat(self, name.c_str(), folder_flags);
            if (child >= 0)
                total += size_of(child);
        } else {
            total += static_cast<std::uint64_t>(info.st_size);
        }
    }
    ::close(self);
    return total;
}

} // namespace

bool delete_tree(const Path& folder) {
    // A trailing "/" would make the kernel follow a link at the end of the
    // path, and a root, "." or ".." would name some other folder: drop the
    // one, refuse the others.
    std::string path = folder.native();
    while (path.size() > 1 && path.back() == '/')
        path.pop_back();
    const std::string last = Path(path).file_name().native();
    if (last.empty() || last == "." || last == "..")
        return false;

    struct stat info;
    if (::lstat(path.c_str(), &info) != 0)
        return errno == ENOENT; // nothing there: nothing left to delete
    if (!S_ISDIR(info.st_mode))
        return ::unlink(path.c_str()) == 0; // a link (or a file) goes itself
    const int self = ::open(path.c_str(), folder_flags);
    if (self < 0) {
        // Swapped for a link since the lstat: remove that instead.
        if (errno == ELOOP || errno == ENOTDIR)
            return ::unlink(path.c_str()) == 0;
        return false;
    }
    const bool cleared = posix::clear_folder(self);
    return ::rmdir(path.c_str()) == 0 && cleared;
}

std::uint64_t folder_size(const Path& folder) {
    // The folder itself is opened as named; only what lies inside it is
    // never followed.
    const int self = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    return self < 0 ? 0 : size_of(self);
}

} // namespace platform
