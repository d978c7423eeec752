// Opening the product: from the last install's folder, else from a lookup.
#include "engine/install_folder.h"
#include "engine/last_install_folder.h"
#include "engine/launch.h"
#include "engine/names.h"
#include "engine/running_product.h"
#include "engine/sandbox.h"
#include "support/fs_path.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

using namespace engine;

namespace {

// Whether a product runs the moment launch_product has returned. No wait is
// needed either way: the platform's start reports only once the product's
// exec has happened, so a product it started is already in the process list
// (the first two tests show it), and one it did not start never appears.
bool product_runs_on_return() {
    return is_product_running();
}

void install_demo_product(const fs::path& folder) {
    fs::create_directories(folder);
    fs::copy_file(fs::path(FENDRAKE_STANDIN_BIN) / "Fendrake Tweaks.exe",
                  folder / "Fendrake Tweaks.exe");
}

// The launched product is not our child: it is asked to quit, and waited
// for, before the sandbox goes away.
struct Quit {
    // Each test declares its Quit after its Sandbox, so this runs first, while the sandbox is
    // still there. The wait is bounded to about five seconds so that a stuck product cannot hang
    // the tests.
    ~Quit() {
        write_file(fs_path(quit_signal_path()), "1");
        for (int i = 0; i < 50 && is_product_running(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
};

} // namespace

TEST(Launch, TheLastInstallFolderIsUsedWithoutALookup) {
    Sandbox box;
    Quit quit;
    fs::create_directories(fs_path(quit_signal_path()).parent_path());
    install_demo_product(box.root / "installed");
    box.add_uninstall_entry("Fendrake Tweaks 2.9.0");
    box.set_install_location((box.root / "elsewhere").string());
    store_last_install_folder(box.root / "installed");
    ASSERT_TRUE(launch_product().has_value());
    EXPECT_TRUE(box.scripts().empty());
    EXPECT_TRUE(product_runs_on_return());
}

TEST(Launch, WithoutAnInstallTheFolderIsLookedUp) {
    Sandbox box;
    Quit quit;
    fs::create_directories(fs_path(quit_signal_path()).parent_path());
    install_demo_product(box.root / "apps");
    box.add_uninstall_entry("Fendrake Tweaks 2.9.0");
    box.set_install_location((box.root / "apps").string());
    ASSERT_TRUE(launch_product().has_value());
    EXPECT_EQ(box.scripts(), std::vector<std::string>{lookup_script()});
    EXPECT_TRUE(product_runs_on_return());
}

TEST(Launch, AMissingExecutableGivesTheSentenceAndStartsNothing) {
    // The install's folder has lost its executable; the registry records an
    // install elsewhere that a lookup would find and start.
    Sandbox box;
    Quit quit;
    fs::create_directories(fs_path(quit_signal_path()).parent_path());
    install_demo_product(box.root / "elsewhere");
    box.add_uninstall_entry("Fendrake Tweaks 2.9.0");
    box.set_install_location((box.root / "elsewhere").string());
    store_last_install_folder(box.root / "gone");
    const auto launched = launch_product();
    ASSERT_FALSE(launched.has_value());
    EXPECT_EQ(launched.error(), "Couldn\u2019t open Fendrake. Open it from the Start menu.");
    EXPECT_FALSE(product_runs_on_return());
}
