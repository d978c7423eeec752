// Opening the product and the page's addresses: through the desktop shell's
// own process when this one is elevated and the shell is not, else as this
// process. Wine's processes all have an elevated token and its desktop shows
// no shell window, so both roads are run here by name, and the choice from
// the facts the token and the shell's process would give.
#include "platform/platform.h"
#include "platform/win32/desktop_shell.h"
#include "unit/win32/win32_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>
#include <thread>
#include <windows.h>

namespace {

using fixtures::place_probe;
using fixtures::ScratchFolder;
using platform::win32::OpenRoad;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

bool probe_ran(const fs::path& probe) {
    const fs::path note = probe.native() + L".args";
    for (int i = 0; i < 300; ++i) {
        if (fs::exists(note))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

std::string road_name(OpenRoad road) {
    return road == OpenRoad::through_desktop_shell ? "through the desktop shell"
                                                   : "as this process";
}

std::string fact(std::optional<bool> value) {
    return value ? (*value ? "elevated" : "not elevated") : "unknown";
}

} // namespace

TEST(DesktopShell, AnElevatedRunOpensThroughAnUnelevatedShellOnly) {
    const struct {
        std::optional<bool> own, shell;
        OpenRoad road;
    } rows[] = {
        {true, false, OpenRoad::through_desktop_shell},
        {true, true, OpenRoad::as_this_process},         // the shell elevated too
        {true, std::nullopt, OpenRoad::as_this_process}, // no shell, or not to be asked
        {false, false, OpenRoad::as_this_process},
        {false, true, OpenRoad::as_this_process},
        {std::nullopt, false, OpenRoad::as_this_process},
    };
    for (const auto& row : rows)
        EXPECT_EQ(road_name(platform::win32::open_road(row.own, row.shell)), road_name(row.road))
            << "this process " << fact(row.own) << ", the shell " << fact(row.shell);
    std::cout << "note: here this process is "
              << fact(platform::win32::is_elevated(GetCurrentProcess())) << ", the shell "
              << fact(platform::win32::is_shell_elevated()) << "\n";
}

TEST(DesktopShell, BothRoadsStartAProgram) {
    ScratchFolder scratch;
    // The road the facts here give, as the launch takes it.
    const fs::path chosen = place_probe(scratch / L"Fendrake Tweaks.exe");
    ASSERT_TRUE(platform::open_with_default_action(chosen));
    EXPECT_TRUE(probe_ran(chosen)) << "the program did not start on the road chosen";
    // The shell's road by name.
    fs::create_directories(scratch / L"shell");
    const fs::path shell = place_probe(scratch / L"shell" / L"Fendrake Tweaks.exe");
    ASSERT_TRUE(platform::win32::open_through_desktop_shell(shell.native(), nullptr))
        << "the desktop shell's folder view could not be reached";
    EXPECT_TRUE(probe_ran(shell)) << "the program did not start through the desktop shell";
}
