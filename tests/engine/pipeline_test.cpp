// The whole install against the stand-in package, recording every report.
#include "engine/install_pipeline.h"
#include "engine/names.h"
#include "engine/progress_estimate.h"
#include "engine/sandbox.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace engine;
using namespace std::chrono_literals;
using Reports = std::vector<std::pair<double, std::string>>;

namespace {

const std::string unfinished = "Fendrake didn\u2019t finish installing";
const std::string retry = ". Close Fendrake if it\u2019s open, then try again.";
const std::string free_space =
    "Couldn\u2019t get the installer ready. Check there\u2019s free space on your C: drive.";

struct Install {
    Sandbox box;
    std::vector<std::byte> bytes = standin_package_bytes();
    std::string size = std::to_string(FENDRAKE_STANDIN_PRODUCT_BYTES);
    Recorder recorder;

    InstallResult run(std::chrono::milliseconds close_limit = product_close_limit) {
        return run_install(recorder, Package{bytes, size}, close_limit);
    }
    // The folders the runs wrote the package into, and the packages in them.
    std::vector<fs::path> package_folders() const {
        std::vector<fs::path> out;
        for (const auto& entry : fs::directory_iterator(box.temp))
            if (entry.path().filename().string().starts_with("Fendrake-Setup-package-"))
                out.push_back(entry.path());
        return out;
    }
    bool package_left() const {
        for (const auto& folder : package_folders())
            if (fs::exists(folder / "Fendrake-Setup-2.9.0.exe"))
                return true;
        return false;
    }

    // The reports with an empty stage text, which follow the package.
    std::vector<double> polls() const {
        std::vector<double> out;
        for (const auto& [percent, stage] : recorder.reports)
            if (stage.empty())
                out.push_back(percent);
        return out;
    }
    // Uses the same filter as polls(), so index k in both results is the same report. This relies
    // on the recorder adding one time for each report.
    std::vector<std::chrono::steady_clock::time_point> poll_times() const {
        std::vector<std::chrono::steady_clock::time_point> out;
        for (std::size_t i = 0; i < recorder.reports.size(); ++i)
            if (recorder.reports[i].second.empty())
                out.push_back(recorder.times[i]);
        return out;
    }
    std::vector<std::string> stages() const {
        std::vector<std::string> out;
        for (const auto& [percent, stage] : recorder.reports)
            if (!stage.empty())
                out.push_back(stage);
        return out;
    }
};

// Equal neighbours are allowed, since progress may stand still between two polls. The last three
// percent are left for the steps after the package.
void expect_never_decreasing_below_cap(const std::vector<double>& polls) {
    for (std::size_t i = 0; i < polls.size(); ++i) {
        EXPECT_LE(polls[i], 97.0);
        if (i > 0) {
            EXPECT_GE(polls[i], polls[i - 1]);
        }
    }
}

} // namespace

TEST(Pipeline, FreshInstallFollowsTheFolderAndSucceeds) {
    Install in;
    setenv("FENDRAKE_PACKAGE_PACE_MS", "40", 1); // about 4 s over 95 files
    const auto result = in.run();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, in.box.default_folder());

    const Reports& r = in.recorder.reports;
    ASSERT_GE(r.size(), 4u);
    EXPECT_EQ(r.front(), std::make_pair(0.0, std::string("Installing\u2026")));
    EXPECT_EQ(r.back(), std::make_pair(100.0, std::string("Done")));
    EXPECT_EQ(in.stages(),
              (std::vector<std::string>{"Installing\u2026", "Checking\u2026", "Done"}));
    const auto polls = in.polls();
    ASSERT_GE(polls.size(), 8u);
    expect_never_decreasing_below_cap(polls);
    EXPECT_GT(polls.back(), 50.0);                  // the folder really grew
    EXPECT_LT(polls[1], polls.back());              // and progress followed it
    EXPECT_EQ(r[r.size() - 2].first, polls.back()); // "Checking…" keeps the last percentage

    EXPECT_EQ(in.package_folders(), std::vector<fs::path>{}) << "the package's folder is left";
    EXPECT_EQ(read_last_install_folder(), in.box.default_folder());
    EXPECT_EQ(in.box.install_location(), in.box.default_folder().string());
}

TEST(Pipeline, UpdateFollowsTheTimeCurve) {
    Install in;
    // The first run only puts a product in place, so that the second one is an update. The
    // recorder is then emptied so that the polls belong to the second run alone.
    ASSERT_TRUE(in.run().has_value());
    in.recorder = {};
    setenv("FENDRAKE_PACKAGE_PACE_MS", "30", 1);
    ASSERT_TRUE(in.run().has_value());
    const auto polls = in.polls();
    ASSERT_GE(polls.size(), 6u);
    expect_never_decreasing_below_cap(polls);
    // Each poll shows the curve at the time it was made, whatever the folder
    // holds; the first comes as the package starts. Polls are taken from the
    // clock, not counted, so a busy machine that stretches the intervals
    // does not move the curve.
    const auto times = in.poll_times();
    // Starts at 1 because the first poll is the zero point of the time axis.
    for (std::size_t k = 1; k < polls.size(); ++k) {
        const double since_start = std::chrono::duration<double>(times[k] - times[0]).count();
        EXPECT_GE(since_start - std::chrono::duration<double>(times[k - 1] - times[0]).count(),
                  0.24)
            << k;
        // update_fraction gives a share of one, the reports a percentage, hence the factor of 100.
        // The tolerance is 1.5 percentage points.
        EXPECT_NEAR(polls[k], 100 * update_fraction(since_start), 1.5) << k;
    }
}

TEST(Pipeline, ARunningProductIsClosedFirst) {
    Install in;
    in.box.start_product(in.box.root / "elsewhere");
    ASSERT_TRUE(in.run().has_value());
    // Closing comes before installing, and both are reported at 0 percent because the package has
    // not started yet.
    EXPECT_EQ(in.recorder.reports[0], std::make_pair(0.0, std::string("Closing Fendrake\u2026")));
    EXPECT_EQ(in.recorder.reports[1], std::make_pair(0.0, std::string("Installing\u2026")));
}

TEST(Pipeline, AProductThatWillNotQuitStopsBeforeAnythingIsWritten) {
    Install in;
    in.box.start_product(in.box.root / "elsewhere", /*never_quit=*/true);
    const auto result = in.run(/*close_limit=*/1s);
    ASSERT_FALSE(result.has_value());
    EXPECT_TRUE(result.error().starts_with("Fendrake is open."));
    EXPECT_EQ(in.stages(), std::vector<std::string>{"Closing Fendrake\u2026"});
    EXPECT_FALSE(in.package_left());
    EXPECT_FALSE(fs::exists(in.box.default_folder()));
}

// The package goes into a folder of this run's: a file at its name in the
// temporary folder itself (here a running program) is neither used nor
// touched, and an ended run's folder goes.
TEST(Pipeline, ThePackageIsWrittenIntoAFolderOfThisRunsOwn) {
    Install in;
    const fs::path planted = in.box.temp / "Fendrake-Setup-2.9.0.exe";
    fs::copy_file("/bin/sleep", planted);
    pid_t pid;
    const std::string file = planted.string();
    char* argv[] = {const_cast<char*>(file.c_str()), const_cast<char*>("30"), nullptr};
    ASSERT_EQ(posix_spawn(&pid, file.c_str(), nullptr, nullptr, argv, nullptr), 0);
    // No process has an id past 2^22 on Linux.
    const fs::path ended = in.box.temp / "Fendrake-Setup-package-4194308-0123456789abcdef";
    fs::create_directories(ended);
    write_file(ended / "Fendrake-Setup-2.9.0.exe", std::string(1000, 'x'));
    const auto result = in.run();
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    EXPECT_TRUE(result.has_value()) << result.error();
    EXPECT_TRUE(fs::exists(planted));
    EXPECT_EQ(fs::file_size(planted), fs::file_size("/bin/sleep"));
    EXPECT_EQ(in.package_folders(), std::vector<fs::path>{}) << "a package folder is left";
}

TEST(Pipeline, APartlyWrittenPackageIsDeleted) {
    Install in;
    // A file-size limit makes the write stop part way, as a full disk would.
    // It runs in a child so that the limit stays there.
    const pid_t child = fork();
    if (child == 0) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{200'000, 200'000};
        setrlimit(RLIMIT_FSIZE, &limit);
        const auto result = in.run();
        const bool right = !result && result.error() == free_space && in.package_folders().empty();
        _exit(right ? 0 : 1);
    }
    int status = 0;
    waitpid(child, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
}

TEST(Pipeline, TheOutcomeFollowsExitCodeAndVersion) {
    const struct {
        const char* exit_code;
        const char* version; // nullptr: no executable placed
        std::string error;   // empty: success
    } cases[] = {
        {"0", "2.9.0.0", ""},
        {"0", "2.9.0", ""},
        {"0", "2.9", unfinished + " (you still have 2.9)" + retry},
        // Another version that merely begins with the carried one's text.
        {"0", "2.9.05", unfinished + " (you still have 2.9.05)" + retry},
        {"0", "2.9.0x", unfinished + " (you still have 2.9.0x)" + retry},
        {"0", "2.9.0.", unfinished + " (you still have 2.9.0.)" + retry},
        {"0", "2.8.4", unfinished + " (you still have 2.8.4)" + retry},
        {"2", nullptr, unfinished + retry},
        {"1", "2.9.0.0", unfinished + " (you still have 2.9.0.0)" + retry},
        // Only the first line of a version of several lines is quoted.
        {"0", "2.8.4\r\n2.8.4.1", unfinished + " (you still have 2.8.4)" + retry},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("the package's exit code ") + c.exit_code +
                     ", the installed version " +
                     (c.version ? "\"" + std::string(c.version) + "\""
                                : std::string("none (no executable)")));
        Install in;
        setenv("FENDRAKE_PACKAGE_EXIT", c.exit_code, 1);
        if (c.version)
            setenv("FENDRAKE_PACKAGE_VERSION", c.version, 1);
        else
            setenv("FENDRAKE_PACKAGE_NO_EXE", "1", 1);
        forget_last_install_folder();
        const auto result = in.run();
        if (c.error.empty()) {
            EXPECT_TRUE(result.has_value()) << result.error();
            EXPECT_EQ(read_last_install_folder(), in.box.default_folder());
        } else {
            ASSERT_FALSE(result.has_value()) << "installed in " << result->native();
            EXPECT_EQ(result.error(), c.error);
            EXPECT_FALSE(read_last_install_folder().has_value());
            EXPECT_EQ(in.stages().back(), "Checking\u2026"); // no final report after a failure
        }
        EXPECT_FALSE(in.package_left());
        unsetenv("FENDRAKE_PACKAGE_EXIT");
        unsetenv("FENDRAKE_PACKAGE_VERSION");
        unsetenv("FENDRAKE_PACKAGE_NO_EXE");
    }
}

TEST(Pipeline, APackageKilledBySignalHasNotFinished) {
    Install in;
    // The package is replaced by a shell script that kills itself: $$ is the shell's own process
    // id. It therefore ends without an exit code, which must not be taken for 0.
    const std::string script = "#!/bin/sh\nkill -9 $$\n";
    const auto* b = reinterpret_cast<const std::byte*>(script.data());
    in.bytes.assign(b, b + script.size());
    const auto result = in.run();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), unfinished + retry);
}

TEST(Pipeline, APackageThatCannotStartLeavesItsFile) {
    Install in;
    in.bytes.assign(16, std::byte{0}); // not a program
    const auto result = in.run();
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error(), "The installer couldn\u2019t start. Try again.");
    EXPECT_TRUE(in.package_left());
}

namespace {

// A row of the legacy removal: how the legacy folder L (a complete stale copy
// unless the row says otherwise) is arranged, the folder F that the registry
// records (none: F is the default folder), and whether L must be gone after.
struct LegacyRow {
    const char* name;
    // Both functions may be empty, and install_over_legacy tests for that before calling them.
    std::function<fs::path(const Sandbox&)> recorded;
    std::function<void(const Sandbox&)> arrange;
    bool legacy_removed;
};

// Installs over the row's arrangement; the installed executable must still be
// there after a success, however F and L are spelled.
void install_over_legacy(Install& in, const LegacyRow& row) {
    const Sandbox& box = in.box;
    // The order matters: L is built first, then rearranged, and only then is F worked out, because
    // a row may place F inside L or link it to L.
    place_product(box.legacy_folder(), "2.8.4");
    write_file(box.legacy_folder() / "Uninstall Fendrake Tweaks.exe", "u");
    if (row.arrange)
        row.arrange(box);
    fs::path expected = box.default_folder();
    if (row.recorded) {
        expected = row.recorded(box);
        // Writes through F as the row spells it, so when F leads to L this replaces L's own
        // executable.
        place_product(expected, "2.8.4");
        in.box.add_uninstall_entry("Fendrake Tweaks 2.8.4");
        in.box.set_install_location(expected.string());
    }
    const auto result = in.run();
    ASSERT_TRUE(result.has_value()) << row.name << ": " << result.error();
    EXPECT_EQ(*result, expected) << row.name;
    EXPECT_TRUE(fs::exists(expected / "Fendrake Tweaks.exe")) << row.name;
    // symlink_status does not follow links, so a link left at L still counts as present even when
    // its target is gone.
    EXPECT_EQ(!fs::exists(fs::symlink_status(box.legacy_folder())), row.legacy_removed) << row.name;
}

} // namespace

TEST(Pipeline, LegacyRemovalNeverTouchesTheInstall) {
    const LegacyRow rows[] = {
        {"a complete stale copy", {}, {}, true},
        {"an incomplete stale copy",
         {},
         [](const Sandbox& box) {
             // Without the uninstaller the folder is not a complete copy, and it has to stay
             // although it is not the install folder.
             fs::remove(box.legacy_folder() / "Uninstall Fendrake Tweaks.exe");
         },
         false},
        {"L spelled with ..",
         [](const Sandbox& box) {
             // The system resolves ".." through a real folder, so Programs/Apps has to exist for
             // this path to reach L.
             fs::create_directories(box.local_app_data / "Programs" / "Apps");
             // The same folder as L in a different spelling, so comparing the path texts would
             // miss the match and delete the new install.
             return box.local_app_data / "Programs" / "Apps" / ".." / "Fendrake";
         },
         {},
         false},
        {"F inside L",
         [](const Sandbox& box) { return box.legacy_folder() / "Fendrake Tweaks"; },
         {},
         false},
        {"F a link to L",
         [](const Sandbox& box) {
             // F and L differ as paths but share their content, so removing L would remove the
             // installed product.
             fs::create_directory_symlink(box.legacy_folder(), box.root / "linked");
             return box.root / "linked";
         },
         {},
         false},
        {"F a link elsewhere",
         [](const Sandbox& box) {
             // The counterpart to the row above: F is a link again, but it leads away from L, so L
             // is still removed.
             fs::create_directories(box.root / "real");
             fs::create_directory_symlink(box.root / "real", box.root / "via");
             return box.root / "via";
         },
         {},
         true},
    };
    for (const auto& row : rows) {
        Install in;
        install_over_legacy(in, row);
    }
}

TEST(Pipeline, LegacyRemovalKeepsWhatLinksLeadTo) {
    // The file behind a link in or at L stays, with its content. L goes
    // when it is a real folder; a link at L is no copy the package made, and
    // stays too.
    const struct {
        LegacyRow row;
        fs::path kept; // under the sandbox's root
        std::string content;
    } rows[] = {
        {{"a link inside L",
          {},
          [](const Sandbox& box) {
              fs::create_directories(box.root / "precious" / "sub");
              write_file(box.root / "precious" / "sub" / "b.txt", "keep");
              fs::create_directory_symlink(box.root / "precious", box.legacy_folder() / "link");
          },
          true},
         "precious/sub/b.txt",
         "keep"},
        {{"L a link to a complete copy",
          {},
          [](const Sandbox& box) {
              fs::rename(box.legacy_folder(), box.root / "old");
              fs::create_directory_symlink(box.root / "old", box.legacy_folder());
          },
          false},
         "old/Uninstall Fendrake Tweaks.exe",
         "u"},
    };
    for (const auto& [row, kept, content] : rows) {
        Install in;
        install_over_legacy(in, row);
        EXPECT_TRUE(fs::is_regular_file(in.box.root / kept)) << row.name;
        EXPECT_EQ(read_file(in.box.root / kept), content) << row.name;
    }
}

TEST(Pipeline, TheLegacyFolderIsKeptWhenItIsTheInstallFolder) {
    Sandbox box;
    place_product(box.legacy_folder());
    write_file(box.legacy_folder() / "Uninstall Fendrake Tweaks.exe", "u");
    // Calls the removal directly, with a trailing slash that makes the path text differ from L
    // while naming the same folder.
    remove_legacy_copy(box.legacy_folder().string() + "/");
    EXPECT_TRUE(fs::exists(box.legacy_folder() / "Fendrake Tweaks.exe"));
    place_product(box.default_folder());
    // The same legacy folder is removed once the install folder is another one, which shows that
    // the first call kept it because of the match and not because it was incomplete.
    remove_legacy_copy(box.default_folder());
    EXPECT_FALSE(fs::exists(box.legacy_folder()));
}

TEST(Pipeline, AnExistingInstallationElsewhereIsUpdatedInPlace) {
    Install in;
    const fs::path apps = in.box.root / "D" / "Apps" / "Fendrake Tweaks";
    // Starts from an older version, so a successful result means that the executable in this
    // folder was really replaced.
    place_product(apps, "2.8.4");
    in.box.add_uninstall_entry("Fendrake Tweaks 2.8.4");
    in.box.set_install_location(apps.string());
    const auto result = in.run();
    ASSERT_TRUE(result.has_value()) << result.error();
    EXPECT_EQ(*result, apps);
    // The recorded folder is used instead of the default one, so no second copy may appear there.
    EXPECT_FALSE(fs::exists(in.box.default_folder()));
}
