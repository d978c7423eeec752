/*
 * Backs the contract tests on POSIX with mkdtemp, symbolic links and mode bits; what a test makes
 * under its Scratch lasts only as long as that object.
 */
#include "unit/contract/fixture.h"

#include <sys/stat.h>
#include <unistd.h>

namespace contract {

Scratch::Scratch() {
    // mkdtemp overwrites the six X's in this buffer, so path_ may take the name only after the
    // call.
    std::string pattern = (fs::temp_directory_path() / "platform-contract-XXXXXX").native();
    if (::mkdtemp(pattern.data()) == nullptr)
        throw std::runtime_error("no scratch folder");
    path_ = pattern;
}

Scratch::~Scratch() {
    // Taking the error code keeps a failed removal from throwing out of the destructor, which
    // would end the test program.
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

Link link_folder(const fs::path& link, const fs::path& target) {
    std::error_code error;
    fs::create_directory_symlink(target, link, error);
    return error ? Link::none : Link::removable;
}

std::uint64_t link_size(const fs::path&, const fs::path& target) {
    return target.native().size();
}

void make_read_only(const fs::path& file) {
    fs::permissions(file, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
}

bool is_read_only(const fs::path& file) {
    return (fs::status(file).permissions() & (fs::perms::owner_write | fs::perms::group_write |
                                              fs::perms::others_write)) == fs::perms::none;
}

bool runnable(const fs::path& file) {
    return ::access(file.c_str(), X_OK) == 0;
}

fs::path other_spelling(const fs::path& path) {
    return path.parent_path() / "." / path.filename();
}

bool private_to_this_user(const fs::path& folder) {
    struct stat info;
    // lstat looks at the name itself, so a link to a private folder fails; 077 covers every group
    // and other bit, so 0700 passes and 0750 does not.
    return ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 077) == 0;
}

} // namespace contract
