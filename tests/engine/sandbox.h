// A throw-away user for engine tests: its own LOCALAPPDATA, APPDATA,
// temporary folder and file registry, with the stand-ins first on PATH.
// Every variable the engine and the stand-ins read is set or cleared for the
// sandbox's life and put back as it was when the sandbox ends, so a test may
// change any of them (PATH among them) without leaking into the next test.
// The process-wide last-install slot is empty at both ends too: tests that
// share a process start from what a fresh program has.
#pragma once

#include "engine/last_install_slot.h"
#include "support/recorder.h"
#include "support/scoped_env.h"

#include <sys/types.h>

#include <filesystem>
#include <list>
#include <string>
#include <utility>
#include <vector>

namespace fs = std::filesystem;

struct Sandbox {
    fs::path root, local_app_data, app_data, temp, registry;

  private:
    std::list<ScopedEnv> environment_; // one per variable, each put back at the end

  public:
    Sandbox();
    ~Sandbox();
    Sandbox(const Sandbox&) = delete;
    Sandbox& operator=(const Sandbox&) = delete;

    fs::path default_folder() const { return local_app_data / "Programs" / "Fendrake Tweaks"; }
    fs::path legacy_folder() const { return local_app_data / "Programs" / "Fendrake"; }

    // An uninstall entry (under the stand-in package's key name unless given)
    // and, when `location` is given, the product key's InstallLocation.
    void add_uninstall_entry(const std::string& display_name, const std::string& key = {});
    void set_install_location(const std::string& location, const std::string& key = {});
    std::string install_location(const std::string& key = {}) const;

    // Every script the PowerShell stand-in was given, in order.
    std::vector<std::string> scripts() const;

    // Starts the demo product from `folder`; it quits on the signal unless
    // told never to.
    pid_t start_product(const fs::path& folder, bool never_quit = false);
};

// A file that looks like the product executable to the version script.
void place_product(const fs::path& folder, const std::string& version = "2.9.0.0");

// The stand-in package as the program carries it.
std::vector<std::byte> standin_package_bytes();

std::string read_file(const fs::path& path);
void write_file(const fs::path& path, const std::string& bytes);
