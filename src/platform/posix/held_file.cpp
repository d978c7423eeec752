// Program files held open from their writing until they are started.
#include "platform/platform.h"

#include "platform/posix/fd.h"

#include <fcntl.h>
#include <utility>

namespace platform {

struct HeldFile::Handle {
    Path path;
    posix::UniqueFd file;
};

HeldFile::~HeldFile() {
    delete handle_;
}

const Path& HeldFile::path() const {
    return handle_->path;
}

namespace posix {

// Read-only: a program cannot start while anyone holds its file open for
// writing (ETXTBSY).
std::optional<HeldFile> hold(const Path& path, const FileIdentity& written) {
    UniqueFd file(open_retrying(path.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    if (!file || fd_identity(file.get()) != written)
        return std::nullopt;
    return HeldFile(new HeldFile::Handle{path, std::move(file)});
}

} // namespace posix

std::optional<Child> start_hidden(HeldFile program, const std::vector<std::string>& args) {
    return start_hidden(program.path(), args);
}

bool start_detached(HeldFile program, const std::vector<NativeString>& args) {
    return start_detached(program.path(), args);
}

} // namespace platform
