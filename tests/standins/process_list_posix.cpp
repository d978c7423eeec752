#include "process_list.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <filesystem>
#include <system_error>
#include <vector>

#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

namespace process_list {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view deleted_suffix = " (deleted)";

std::string base_name(std::string_view path) {
    const std::size_t slash = path.rfind('/');
    return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

// What a file of /proc/<pid> holds, as far as it can be read. A process may
// exit half-way through (the read then fails with ESRCH): what was read
// stands, and nothing throws. (A stream reading through an iterator throws
// there, which ended the whole listing for one process that left.)
std::string read_proc_file(const fs::path& path) {
    std::string bytes;
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return bytes;
    char chunk[4096];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        bytes.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return bytes;
}

std::string image_name(const fs::path& folder) {
    std::error_code ec;
    std::string target = fs::read_symlink(folder / "exe", ec).string();
    if (!ec && !target.empty()) {
        if (target.ends_with(deleted_suffix))
            target.resize(target.size() - deleted_suffix.size());
        return base_name(target);
    }
    // Without access to the executable link, the first argument names it.
    const std::string arguments = read_proc_file(folder / "cmdline");
    return base_name(arguments.substr(0, arguments.find('\0')));
}

// Tests run side by side, each as its own "user" with its own registry; a
// process belongs to this user's session when it carries the same one.
bool same_session(const fs::path& folder) {
    const char* registry = std::getenv("FENDRAKE_REGISTRY");
    if (!registry || !*registry)
        return true;
    const std::string environment = read_proc_file(folder / "environ");
    const std::string wanted = "FENDRAKE_REGISTRY=" + std::string(registry);
    for (std::size_t at = 0; at < environment.size();) {
        const std::size_t end = std::min(environment.find('\0', at), environment.size());
        if (std::string_view(environment).substr(at, end - at) == wanted)
            return true;
        at = end + 1;
    }
    return false;
}

// The owner's name, as the setup program names its own user (its number when
// the account has no name); nothing when the process has gone.
std::optional<std::string> owner(const fs::path& folder) {
    struct stat info {};
    if (::stat(folder.c_str(), &info) != 0)
        return std::nullopt;
    std::vector<char> buffer(4096);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(info.st_uid, &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_name && *found->pw_name)
        return std::string(found->pw_name);
    return std::to_string(info.st_uid);
}

} // namespace

std::vector<Process> processes() {
    std::vector<Process> list;
    std::error_code ec;
    for (fs::directory_iterator it("/proc", ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        std::uint32_t pid = 0;
        const auto [stop, error] = std::from_chars(name.data(), name.data() + name.size(), pid);
        if (error != std::errc() || stop != name.data() + name.size())
            continue;
        std::string image = image_name(it->path());
        if (!image.empty() && same_session(it->path()))
            list.push_back({pid, std::move(image), owner(it->path())});
    }
    return list;
}

} // namespace process_list
