// Detecting and closing the product through the tasklist stand-in and the
// demo product.
#include "engine/names.h"
#include "engine/running_product.h"
#include "engine/sandbox.h"
#include "platform/platform.h"
#include "support/fs_path.h"

#include <gtest/gtest.h>

#include <chrono>

using namespace std::chrono;
using namespace engine;

TEST(RunningProduct, SeenOnlyWhileItRuns) {
    Sandbox box;
    EXPECT_FALSE(is_product_running());
    box.start_product(box.root / "run");
    EXPECT_TRUE(is_product_running());
    const ScopedEnv no_tools("PATH", "/nonexistent"); // no tasklist: counts as not running
    EXPECT_FALSE(is_product_running());
}

TEST(RunningProduct, OnlyThisUsersProductCounts) {
    // Another signed-in user's product runs from their own folder and never
    // sees this user's quit signal: it must not be waited for.
    Sandbox box;
    const auto me = platform::current_user_name();
    ASSERT_TRUE(me);
    std::string shouted = *me; // the filter ignores case
    for (char& c : shouted)
        c = c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
    const struct {
        std::string owner;
        bool counted;
    } cases[] = {
        {"someone-else", false},
        {*me + "x", false},
        {"", false}, // an owner that cannot be read
        {*me, true},
        {shouted, true},
    };
    for (const auto& c : cases) {
        const ScopedEnv table("FENDRAKE_TASKLIST_PROCESSES",
                              ("4321\t" + c.owner + "\tFendrake Tweaks.exe\n").c_str());
        EXPECT_EQ(is_product_running(), c.counted) << c.owner;
    }
    const ScopedEnv table("FENDRAKE_TASKLIST_PROCESSES",
                          "4321\tsomeone-else\tFendrake Tweaks.exe\n");
    const auto start = steady_clock::now();
    EXPECT_TRUE(close_running_product().has_value());
    EXPECT_LT(steady_clock::now() - start, 5s); // not the 12 s wait
}

TEST(RunningProduct, CloseSucceedsAfterTheProductQuits) {
    Sandbox box;
    // A product that quits on the signal but leaves it: the setup does not
    // delete it after a close that succeeded.
    const ScopedEnv leave("FENDRAKE_DEMO_LEAVE_SIGNAL", "1");
    box.start_product(box.root / "run");
    fs::create_directories(fs_path(quit_signal_path()).parent_path());
    write_file(fs_path(quit_signal_path()), "stale content");
    const auto start = steady_clock::now();
    EXPECT_TRUE(close_running_product().has_value());
    const auto took = steady_clock::now() - start;
    EXPECT_GE(took, 800ms); // the settle time after it has gone
    EXPECT_LT(took, 5s);
    EXPECT_FALSE(is_product_running());
    EXPECT_EQ(read_file(box.app_data / "Fendrake Tweaks" / "quit-for-update"), "1");
}

TEST(RunningProduct, CloseGivesUpAfterTwelveSeconds) {
    Sandbox box;
    box.start_product(box.root / "run", /*never_quit=*/true);
    const auto start = steady_clock::now();
    const auto closed = close_running_product();
    const auto took = steady_clock::now() - start;
    ASSERT_FALSE(closed.has_value());
    EXPECT_EQ(closed.error(),
              "Fendrake is open. Right-click its icon by the clock (it may be under "
              "the ^ arrow), press Quit, then press Try again.");
    EXPECT_GE(took, 12s);
    EXPECT_LT(took, 14s);
    EXPECT_FALSE(fs::exists(fs_path(quit_signal_path())));
}

TEST(RunningProduct, NothingIsWrittenOrDeletedThroughALinkAtTheDataFolder) {
    // The data folder a link to another folder with a quit-for-update of
    // its own; a product that runs (by tasklist's table) and never quits.
    Sandbox box;
    fs::create_directories(box.root / "elsewhere");
    write_file(box.root / "elsewhere" / "quit-for-update", "not yours");
    fs::create_directories(box.app_data);
    fs::create_directory_symlink(box.root / "elsewhere", box.app_data / "Fendrake Tweaks");
    const auto me = platform::current_user_name();
    ASSERT_TRUE(me);
    const ScopedEnv table("FENDRAKE_TASKLIST_PROCESSES",
                          ("4321\t" + *me + "\tFendrake Tweaks.exe\n").c_str());
    EXPECT_FALSE(close_running_product(500ms).has_value());
    EXPECT_EQ(read_file(box.root / "elsewhere" / "quit-for-update"), "not yours")
        << "the linked folder's quit-for-update was overwritten or deleted";
}
