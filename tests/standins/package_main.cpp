// The POSIX stand-in for the product's installer package. Started with
// exactly "/S" "/currentuser", it installs the demo product step by step
// into the product key's InstallLocation (or $LOCALAPPDATA/Programs/Fendrake
// Tweaks), then writes the uninstall entry and the product key into the file
// registry, as the real package does in the Windows registry.
//
// Knobs:
//   FENDRAKE_REGISTRY           root folder of the file registry (required)
//   FENDRAKE_PACKAGE_EXIT       exit code to end with after installing
//   FENDRAKE_PACKAGE_VERSION    version written into the installed executable
//   FENDRAKE_PACKAGE_NO_EXE=1   stop before the executable (nothing more written)
//   FENDRAKE_PACKAGE_PACE_MS    pause after each file (default 30, 0 = fast)
//   FENDRAKE_PACKAGE_SLEEP_MS   only sleep this long and exit; install nothing
//   FENDRAKE_PACKAGE_LOG        file to which the arguments are appended
//
// Exit codes of its own: 2 wrong arguments, 3 no registry, 4 a file or
// folder could not be written, 5 the product does not fit the set size.
#include "file_registry.h"
#include "product_layout.h"
#include "product_version.h"
#include "standin_common.h"
#include "standin_names.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <string>
#include <system_error>
#include <unistd.h>

#if !defined(FENDRAKE_STANDIN_PRODUCT_BYTES) || !defined(FENDRAKE_DISPLAY_VERSION)
#error "FENDRAKE_STANDIN_PRODUCT_BYTES and FENDRAKE_DISPLAY_VERSION are set by the build"
#endif

extern "C" const char standin_product_begin[];
extern "C" const char standin_product_end[];

namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t product_bytes = FENDRAKE_STANDIN_PRODUCT_BYTES;
constexpr std::string_view display_version = FENDRAKE_DISPLAY_VERSION;
constexpr std::string_view display_name = "Fendrake Tweaks";

constexpr std::string_view uninstaller_text =
    "#!/bin/sh\n"
    "echo 'Fendrake Tweaks stand-in uninstaller: nothing is removed.' >&2\n";

std::string product_executable() {
    return std::string(display_name) + ".exe";
}
std::string uninstaller() {
    return "Uninstall " + std::string(display_name) + ".exe";
}

std::string_view demo_product() {
    return {standin_product_begin, std::size_t(standin_product_end - standin_product_begin)};
}

[[noreturn]] void fail(int code, const std::string& message) {
    std::fprintf(stderr, "stand-in package: %s\n", message.c_str());
    std::exit(code);
}

std::string uninstall_key() {
    return std::string(standin::uninstall_root) + "/" + std::string(standin::package_key_name);
}
std::string product_key() {
    return std::string(standin::software_root) + "/" + std::string(standin::package_key_name);
}

fs::path install_folder(const fs::path& registry) {
    const auto location = file_registry::get_value(registry, product_key(), "InstallLocation");
    if (location && !location->empty())
        return fs::path(*location);
    const auto local = standin::knob("LOCALAPPDATA");
    const fs::path programs = local ? fs::path(*local) / "Programs" : fs::path("Programs");
    return programs / std::string(display_name);
}

// Writes a file under a temporary name and renames it into place: a running
// executable cannot be opened for writing, but it can be replaced.
void place_file(const fs::path& target, mode_t mode, const std::function<bool(int)>& write_body) {
    fs::path temporary = target;
    temporary += ".partial-" + std::to_string(::getpid());
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
    if (fd < 0)
        fail(4, "cannot create " + temporary.string());
    const bool written = write_body(fd);
    if (::close(fd) != 0 || !written) {
        ::unlink(temporary.c_str());
        fail(4, "cannot write " + temporary.string());
    }
    if (::rename(temporary.c_str(), target.c_str()) != 0) {
        ::unlink(temporary.c_str());
        fail(4, "cannot rename into " + target.string());
    }
}

// Some megabyte of bytes that do not compress to nothing, repeated for the data files.
const std::string& filler() {
    static const std::string bytes = [] {
        std::string block(1 << 20, '\0');
        std::uint32_t state = 0x9E3779B9;
        for (char& c : block) {
            state ^= state << 13, state ^= state >> 17, state ^= state << 5;
            c = char(state);
        }
        return block;
    }();
    return bytes;
}

bool write_filler(int fd, std::uint64_t size) {
    while (size > 0) {
        const std::size_t piece = std::min<std::uint64_t>(size, filler().size());
        if (!standin::write_all(fd, std::string_view(filler()).substr(0, piece)))
            return false;
        size -= piece;
    }
    return true;
}

// The demo product, its version field rewritten when the knob asks for it.
bool write_product(int fd) {
    const std::string_view bytes = demo_product();
    const auto version = standin::knob("FENDRAKE_PACKAGE_VERSION");
    const auto field = product_version::field_offset(bytes);
    if (!version || !field)
        return standin::write_all(fd, bytes);
    return standin::write_all(fd, bytes.substr(0, *field)) &&
           standin::write_all(fd, product_version::make_field(*version)) &&
           standin::write_all(fd, bytes.substr(*field + standin::version_field_size));
}

void write_registry(const fs::path& registry, const fs::path& folder) {
    const std::string folder_text = folder.string();
    const std::string executable = (folder / product_executable()).string();
    const std::string uninstall = "\"" + (folder / uninstaller()).string() + "\" /currentuser";
    const std::string key = uninstall_key();
    bool ok =
        file_registry::set_value(registry, product_key(), "InstallLocation", folder_text) &&
        file_registry::set_value(registry, product_key(), "KeepShortcuts", "1") &&
        file_registry::set_value(registry, product_key(), "ShortcutName",
                                 std::string(display_name)) &&
        file_registry::set_value(registry, key, "DisplayName",
                                 std::string(display_name) + " " + std::string(display_version)) &&
        file_registry::set_value(registry, key, "DisplayVersion", display_version) &&
        file_registry::set_value(registry, key, "UninstallString", uninstall) &&
        file_registry::set_value(registry, key, "QuietUninstallString", uninstall + " /S") &&
        file_registry::set_value(registry, key, "DisplayIcon", executable + ",0") &&
        file_registry::set_dword(registry, key, "NoModify", 1) &&
        file_registry::set_dword(registry, key, "NoRepair", 1) &&
        file_registry::set_dword(registry, key, "EstimatedSize",
                                 std::uint32_t(product_bytes / 1024));
    if (!ok)
        fail(4, "cannot write the registry under " + registry.string());
}

int finish() {
    return int(standin::number_knob("FENDRAKE_PACKAGE_EXIT").value_or(0));
}

} // namespace

int main(int argc, char** argv) {
    standin::append_to_log("FENDRAKE_PACKAGE_LOG", standin::quoted_arguments(argc, argv));
    if (argc != 3 || std::string_view(argv[1]) != "/S" ||
        std::string_view(argv[2]) != "/currentuser")
        fail(2, "expected exactly /S /currentuser, got " + standin::quoted_arguments(argc, argv));

    if (const auto sleep = standin::number_knob("FENDRAKE_PACKAGE_SLEEP_MS")) {
        standin::sleep_ms(*sleep);
        return finish();
    }

    const auto registry = file_registry::root_from_environment();
    if (!registry)
        fail(3, "FENDRAKE_REGISTRY is not set");
    const std::uint64_t fixed_bytes = demo_product().size();
    if (fixed_bytes > product_bytes)
        fail(5, "the product's executable alone is larger than FENDRAKE_STANDIN_PRODUCT_BYTES");

    const fs::path folder = install_folder(*registry);
    const std::int64_t pace = standin::number_knob("FENDRAKE_PACKAGE_PACE_MS").value_or(30);
    std::error_code ec;
    for (const std::string& sub : product_layout::subfolders())
        if (fs::create_directories(folder / sub, ec); ec)
            fail(4, "cannot create " + (folder / sub).string());

    for (const auto& file : product_layout::data_files(product_bytes - fixed_bytes)) {
        place_file(folder / file.relative_path, 0644,
                   [&](int fd) { return write_filler(fd, file.size); });
        standin::sleep_ms(pace);
    }
    if (standin::flag_knob("FENDRAKE_PACKAGE_NO_EXE"))
        return finish();
    place_file(folder / product_executable(), 0755, write_product);
    standin::sleep_ms(pace);
    place_file(folder / uninstaller(), 0755,
               [](int fd) { return standin::write_all(fd, uninstaller_text); });
    write_registry(*registry, folder);
    return finish();
}
