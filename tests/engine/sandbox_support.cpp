/*
 * Gives engine tests a temporary user and takes it away again. The constructor makes the folder
 * tree and points the environment at it, so the engine and the processes it launches share one
 * file registry and one set of logs. The helpers write into that tree or read it back. Started
 * products are remembered outside the object, and the destructor kills them before it deletes the
 * tree.
 */
#include "engine/sandbox.h"

#include "file_registry.h"
#include "standin_names.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdlib>
#include <fstream>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

// Shared by the whole process: the first sandbox to end kills and forgets every entry, so only one
// sandbox at a time can own products.
std::vector<pid_t> started_products;

std::string uninstall_key(const std::string& key) {
    return std::string(standin::uninstall_root) + "/" +
           (key.empty() ? std::string(standin::package_key_name) : key);
}

std::string product_key(const std::string& key) {
    return std::string(standin::software_root) + "/" +
           (key.empty() ? std::string(standin::package_key_name) : key);
}

} // namespace

Sandbox::Sandbox() {
    forget_last_install_folder();
    // mkdtemp writes the unique name over the X's, so this must be a writable array.
    char pattern[] = "/tmp/fendrake-engine-XXXXXX";
    root = mkdtemp(pattern);
    local_app_data = root / "LocalAppData";
    app_data = root / "AppData";
    temp = root / "Temp";
    registry = root / "Registry";
    for (const auto& folder : {local_app_data, app_data, temp, registry})
        fs::create_directories(folder);
    const char* path = std::getenv("PATH");
    const std::string standins_first =
        std::string(FENDRAKE_STANDIN_BIN) + ":" + (path ? path : "/usr/bin:/bin");
    const std::pair<const char*, std::string> set[] = {
        {"LOCALAPPDATA", local_app_data},
        {"APPDATA", app_data},
        {"TMPDIR", temp},
        {"FENDRAKE_REGISTRY", registry},
        {"FENDRAKE_PS_LOG", root / "powershell.log"},
        {"FENDRAKE_PACKAGE_PACE_MS", "0"},
        {"PATH", standins_first},
    };
    for (const auto& [name, value] : set)
        environment_.emplace_back(name, value.c_str());
    // The stand-ins' other knobs start unset, whatever the caller's environment holds.
    for (const char* knob :
         {"FENDRAKE_PS_MODE", "FENDRAKE_PS_DELAY_MS", "FENDRAKE_PACKAGE_EXIT",
          "FENDRAKE_PACKAGE_VERSION", "FENDRAKE_PACKAGE_NO_EXE", "FENDRAKE_PACKAGE_SLEEP_MS",
          "FENDRAKE_PACKAGE_LOG", "FENDRAKE_DEMO_NEVER_QUIT", "FENDRAKE_DEMO_LOG",
          "FENDRAKE_DEMO_QUIT_DELAY_MS", "FENDRAKE_DEMO_EXIT_AFTER_MS",
          "FENDRAKE_DEMO_LEAVE_SIGNAL", "FENDRAKE_TASKLIST_LOG", "FENDRAKE_TASKLIST_LF",
          "FENDRAKE_TASKLIST_EXTRA", "FENDRAKE_TASKLIST_PROCESSES"})
        environment_.emplace_back(knob, nullptr);
}

Sandbox::~Sandbox() {
    // SIGKILL also ends a product told never to quit. Waiting reaps it, so it is gone before its
    // folder is removed.
    for (const pid_t pid : started_products) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    started_products.clear();
    // The overload with an error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    fs::remove_all(root, ignored);
    forget_last_install_folder();
}

void Sandbox::add_uninstall_entry(const std::string& display_name, const std::string& key) {
    // A failed ASSERT returns from this helper only; the calling test runs on.
    ASSERT_TRUE(
        file_registry::set_value(registry, uninstall_key(key), "DisplayName", display_name));
}

void Sandbox::set_install_location(const std::string& location, const std::string& key) {
    ASSERT_TRUE(file_registry::set_value(registry, product_key(key), "InstallLocation", location));
}

std::string Sandbox::install_location(const std::string& key) const {
    return file_registry::get_value(registry, product_key(key), "InstallLocation")
        .value_or("<none>");
}

std::vector<std::string> Sandbox::scripts() const {
    std::vector<std::string> scripts;
    // A log not yet written reads as empty, which gives no scripts.
    std::istringstream log(read_file(root / "powershell.log"));
    for (std::string line; std::getline(log, line);)
        scripts.push_back(line);
    return scripts;
}

pid_t Sandbox::start_product(const fs::path& folder, bool never_quit) {
    fs::create_directories(folder);
    const fs::path exe = folder / "Fendrake Tweaks.exe";
    fs::copy_file(fs::path(FENDRAKE_STANDIN_BIN) / "Fendrake Tweaks.exe", exe,
                  fs::copy_options::overwrite_existing);
    // The child gets its copy of the environment at the spawn, so restoring both variables on
    // return does not affect it.
    const ScopedEnv quit_rule("FENDRAKE_DEMO_NEVER_QUIT", never_quit ? "1" : nullptr);
    // Numbered by products started so far (product-0.log, then product-1.log), so the wait below
    // cannot find an earlier product's "started".
    const fs::path log = root / ("product-" + std::to_string(started_products.size()) + ".log");
    const ScopedEnv product_log("FENDRAKE_DEMO_LOG", log.c_str());
    pid_t pid;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    EXPECT_EQ(posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    // Recorded before the wait, so a product that never reports is still killed.
    started_products.push_back(pid);
    // Until it has started: it deletes a quit signal left from before its
    // start, and would take the test's own for one.
    for (int i = 0; i < 200 && read_file(log).find("started") == std::string::npos; ++i)
        usleep(25'000);
    // The loop also ends after 200 sleeps of 25 ms, about 5 s, so success is checked again.
    EXPECT_NE(read_file(log).find("started"), std::string::npos) << "the product did not start";
    return pid;
}

void place_product(const fs::path& folder, const std::string& version) {
    fs::create_directories(folder);
    std::string field = version;
    field.resize(standin::version_field_size, '\0');
    write_file(folder / "Fendrake Tweaks.exe",
               "demo\n" + std::string(standin::version_marker) + field);
}

std::vector<std::byte> standin_package_bytes() {
    const std::string bytes = read_file(FENDRAKE_STANDIN_PACKAGE);
    const auto* begin = reinterpret_cast<const std::byte*>(bytes.data());
    return {begin, begin + bytes.size()};
}

// A file that cannot be opened gives an empty string; the polling in start_product relies on this.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The temporary stream closes within the statement, so the bytes can be read on return. The parent
// folder must already exist.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}
