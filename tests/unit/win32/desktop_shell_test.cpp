// Opening the product and the page's addresses: as this process when it is
// not elevated; elevated, through the desktop shell's own process when that
// very process is not elevated, and otherwise not at all. Wine's processes
// all have an elevated token, its desktop too, so the shell's road is run
// here by name, the choice from the facts a token and a shell would give,
// and the open as the launch takes it from the facts here: none.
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
           : road == OpenRoad::as_this_process     ? "as this process"
                                                   : "none";
}

std::string fact(std::optional<bool> value) {
    return value ? (*value ? "elevated" : "not elevated") : "unknown";
}

// The shell's objects are reached through COM, started on the test's thread
// as the window's thread has it.
struct ComOnThisThread {
    ComOnThisThread() { EXPECT_TRUE(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))); }
    ~ComOnThisThread() { CoUninitialize(); }
};

std::optional<bool> shell_elevation() {
    const auto shell = platform::win32::find_desktop_shell();
    return shell ? platform::win32::is_elevated(shell->process.get()) : std::nullopt;
}

} // namespace

TEST(DesktopShell, AnElevatedRunOpensThroughTheDesktopShellOrNotAtAll) {
    const struct {
        std::optional<bool> own, shell;
        OpenRoad road;
    } rows[] = {
        {true, false, OpenRoad::through_desktop_shell},
        {true, true, OpenRoad::through_desktop_shell}, // UAC off: the shell elevated too
        {true, std::nullopt, OpenRoad::none},          // no shell, or its token not to be read
        {std::nullopt, false, OpenRoad::through_desktop_shell}, // this token not to be read
        {std::nullopt, std::nullopt, OpenRoad::none},
        {false, false, OpenRoad::as_this_process},
        {false, true, OpenRoad::as_this_process},
        {false, std::nullopt, OpenRoad::as_this_process},
    };
    for (const auto& row : rows)
        EXPECT_EQ(road_name(platform::win32::open_road(row.own, row.shell)), road_name(row.road))
            << "this process " << fact(row.own) << ", the shell " << fact(row.shell);
}

TEST(DesktopShell, TheOpenTakesTheRoadTheFactsGive) {
    const ComOnThisThread com;
    ScratchFolder scratch;
    const auto own = platform::win32::is_elevated(GetCurrentProcess());
    const auto shell = shell_elevation();
    const OpenRoad road = platform::win32::open_road(own, shell);
    std::cout << "note: here this process is " << fact(own) << ", the shell " << fact(shell) << ": "
              << road_name(road) << "\n";
    const fs::path chosen = place_probe(scratch / L"Fendrake Tweaks.exe");
    const bool opened = platform::open_with_default_action(chosen);
    if (road == OpenRoad::none) {
        // Nothing started elevated in the shell's place.
        EXPECT_FALSE(opened) << "opened with no desktop shell to open it";
    } else {
        ASSERT_TRUE(opened);
        EXPECT_TRUE(probe_ran(chosen)) << "the program did not start " << road_name(road);
    }
}

TEST(DesktopShell, TheShellsRoadStartsAProgram) {
    const ComOnThisThread com;
    ScratchFolder scratch;
    const fs::path probe = place_probe(scratch / L"Fendrake Tweaks.exe");
    const auto shell = platform::win32::find_desktop_shell();
    ASSERT_TRUE(shell) << "the desktop shell's folder view or its window's process could not "
                          "be reached";
    ASSERT_TRUE(platform::win32::open_through(*shell, probe.native(), nullptr));
    EXPECT_TRUE(probe_ran(probe)) << "the program did not start through the desktop shell";
}
