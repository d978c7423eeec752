// The Win32 half's processes: arguments arrive as given, tools are started
// only from the system folder, and a child inherits nothing but its standard
// handles.
#include "platform/platform.h"
#include "platform/win32/desktop_shell.h"
#include "unit/win32/win32_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iostream>

#include <cstring>
#include <thread>
#include <windows.h>

namespace {

using fixtures::place_probe;
using fixtures::ScratchFolder;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The arguments the probe at `probe` reported, nothing if it did not run.
std::optional<std::vector<std::wstring>> probe_arguments(const fs::path& probe) {
    const fs::path report = probe.native() + L".args";
    if (!fs::exists(report))
        return std::nullopt;
    const std::string bytes = contract::get(report);
    std::wstring all(bytes.size() / 2, L'\0');
    std::memcpy(all.data(), bytes.data(), all.size() * 2);
    std::vector<std::wstring> args;
    for (std::size_t start = 0; start < all.size();) {
        const std::size_t end = all.find(L'\0', start);
        args.push_back(all.substr(start, end - start));
        start = end + 1;
    }
    return args;
}

const std::vector<std::string> awkward_arguments = {
    "/S",
    "",
    "two words",
    "trailing\\",
    "C:\\Program Files\\x y\\",
    "say \"hi\"",
    "a\\\"b",
    "caf\xC3\xA9 \xE2\x80\x99s",
    "\t",
};

// Starts the probe hidden, once more if the first start ended with
// ERROR_INTERNAL_ERROR: Wine's process creation reports that when the new
// process dies inside Wine's own start-up, before any of its code or the
// handles given to it matter. Without address randomisation (how the tier
// runs Wine, tests/wine/README.md) it does not happen; a run by hand may have
// it on. Windows does not answer a start so.
std::optional<platform::Child> start_probe(const fs::path& probe,
                                           const std::vector<std::string>& args) {
    auto child = platform::start_hidden(probe, args);
    if (!child && GetLastError() == ERROR_INTERNAL_ERROR)
        child = platform::start_hidden(probe, args);
    return child;
}

} // namespace

TEST(Win32Process, HiddenChildGetsItsArgumentsAndGivesItsExitCode) {
    ScratchFolder scratch;
    // A folder name with a space, an apostrophe and U+2019.
    fs::create_directories(scratch / L"it's a \u2019folder");
    const fs::path probe = place_probe(scratch / L"it's a \u2019folder" / L"probe.exe");
    auto child = start_probe(probe, awkward_arguments);
    ASSERT_TRUE(child) << "the probe did not start (error " << GetLastError() << ")";
    EXPECT_EQ(child->wait_for_exit(30s), 7);
    EXPECT_EQ(child->wait_for_exit(0ms), 7); // asked again
    std::vector<std::wstring> expected;
    for (const std::string& argument : awkward_arguments)
        expected.push_back(platform::text_path(argument).native());
    EXPECT_EQ(probe_arguments(probe), expected);

    EXPECT_FALSE(platform::start_hidden(scratch / L"missing.exe", {}));
}

TEST(Win32Process, DetachedProgramStartsWithNativeArguments) {
    ScratchFolder scratch;
    const fs::path probe = place_probe(scratch / L"Fendrake Setup.exe");
    const std::vector<std::wstring> args = {L"--auto", L"", L"x \"y\" z\\", L"\u2019"};
    ASSERT_TRUE(platform::start_detached(probe, args));
    std::optional<std::vector<std::wstring>> got;
    for (int i = 0; i < 300 && got != args; ++i) {
        std::this_thread::sleep_for(50ms);
        got = probe_arguments(probe);
    }
    EXPECT_EQ(got, args);
    EXPECT_FALSE(platform::start_detached(scratch / L"missing.exe", {}));
}

TEST(Win32Process, DefaultActionStartsAProgramWithoutWaiting) {
    ScratchFolder scratch;
    const fs::path probe = place_probe(scratch / L"Fendrake Tweaks.exe");
    // Elevated, as every Wine process is, only the desktop shell may open it
    // (DesktopShell.*), and the shell answers for a missing file with a
    // message of its own; as this process it starts here.
    if (platform::win32::is_elevated(GetCurrentProcess()) != false) {
        std::cout << "note: elevated: the open as this process is not taken here\n";
        return;
    }
    EXPECT_FALSE(platform::open_with_default_action(scratch / L"missing.exe"));
    ASSERT_TRUE(platform::open_with_default_action(probe));
    std::optional<std::vector<std::wstring>> got;
    for (int i = 0; i < 300 && got != std::vector<std::wstring>{}; ++i) {
        std::this_thread::sleep_for(50ms);
        got = probe_arguments(probe);
    }
    EXPECT_EQ(got, std::vector<std::wstring>{}) << "the program did not start, or got arguments";
}

TEST(Win32Process, ChildHoldsNoHandleItWasNotGiven) {
    // An inheritable pipe, as another thread's tool might have open while
    // the package starts.
    SECURITY_ATTRIBUTES inheritable = {sizeof inheritable, nullptr, TRUE};
    HANDLE read_end, write_end;
    ASSERT_TRUE(CreatePipe(&read_end, &write_end, &inheritable, 0));
    ScratchFolder scratch;
    const fs::path probe = place_probe(scratch / L"probe.exe");
    auto child = start_probe(probe, {"--linger"});
    ASSERT_TRUE(child) << "the probe did not start (error " << GetLastError() << ")";
    CloseHandle(write_end);
    // With no writer left anywhere, the pipe is broken at once, while the
    // child still runs.
    DWORD available = 0;
    EXPECT_FALSE(PeekNamedPipe(read_end, nullptr, 0, nullptr, &available, nullptr))
        << "the pipe still has a writer: the child inherited it";
    EXPECT_EQ(GetLastError(), DWORD(ERROR_BROKEN_PIPE)) << "the error of the pipe's read end";
    EXPECT_FALSE(child->wait_for_exit(0ms)) << "the probe should still be running";
    EXPECT_EQ(child->wait_for_exit(30s), 7);
    CloseHandle(read_end);
}

// The system folder's tasklist.exe swapped for the probe for one test, where
// the folder can be written (under Wine; a real Windows machine refuses).
class SwappedTasklist {
  public:
    SwappedTasklist() {
        wchar_t system[MAX_PATH];
        const UINT n = GetSystemDirectoryW(system, MAX_PATH);
        tool_ = fs::path(std::wstring(system, n)) / L"tasklist.exe";
        kept_ = tool_.native() + L".kept-by-test";
        swapped_ = MoveFileExW(tool_.c_str(), kept_.c_str(), 0) &&
                   CopyFileW((fixtures::program_folder() / FENDRAKE_PROBE_PROGRAM).c_str(),
                             tool_.c_str(), TRUE);
    }
    SwappedTasklist(const SwappedTasklist&) = delete;
    SwappedTasklist& operator=(const SwappedTasklist&) = delete;
    ~SwappedTasklist() {
        if (fs::exists(kept_)) {
            EXPECT_TRUE(MoveFileExW(kept_.c_str(), tool_.c_str(), MOVEFILE_REPLACE_EXISTING))
                << "the system folder's tasklist.exe could not be put back (error "
                << GetLastError() << ")";
        }
        DeleteFileW((tool_.native() + L".args").c_str());
    }
    bool swapped() const { return swapped_; }

  private:
    fs::path tool_, kept_;
    bool swapped_ = false;
};

// A process the tool leaves running holds both pipes' write ends, as Wine's
// desktop does when a tool's window call starts it: the tool's output comes
// back when the tool exits, with the holder still running.
TEST(Win32Process, ARunEndsWithTheToolNotWithAProcessHoldingItsPipes) {
    const SwappedTasklist probe;
    if (!probe.swapped())
        GTEST_SKIP() << "the system folder cannot be written here";
    const auto output = platform::run_tool(platform::Tool::tasklist, {"--leave-holder"});
    ASSERT_TRUE(output) << "the probe did not start";
    const auto at = output->find("holder ");
    ASSERT_NE(at, std::string::npos) << "the tool's output: [" << *output << "]";
    const auto id = static_cast<DWORD>(std::stoul(output->substr(at + 7)));
    ASSERT_NE(id, 0u) << "the probe could not start its holder";
    // Ended before the probe's file is put back: it runs from that file.
    const HANDLE holder = OpenProcess(SYNCHRONIZE | PROCESS_TERMINATE, FALSE, id);
    ASSERT_NE(holder, nullptr) << "process " << id << " is gone (error " << GetLastError() << ")";
    const bool running = WaitForSingleObject(holder, 0) == WAIT_TIMEOUT;
    TerminateProcess(holder, 1);
    WaitForSingleObject(holder, 30000);
    CloseHandle(holder);
    EXPECT_TRUE(running) << "the run ended only when the holder " << id << " had gone";
    EXPECT_NE(output->find("probe output"), std::string::npos) << "[" << *output << "]";
}

TEST(Win32Process, ToolsRunOnlyFromTheSystemFolder) {
    // Copies planted in the current folder and beside the program, where a
    // search by bare name would look first.
    ScratchFolder scratch;
    const fs::path previous = fs::current_path();
    fs::current_path(scratch.path());
    std::vector<fs::path> planted;
    for (const wchar_t* name : {L"powershell.exe", L"tasklist.exe"}) {
        planted.push_back(place_probe(scratch / name));
        planted.push_back(place_probe(fixtures::program_folder() / name));
    }
    const auto tasklist = platform::run_tool(
        platform::Tool::tasklist, {"/FI", "IMAGENAME eq nothing.exe", "/FO", "CSV", "/NH"});
    const auto powershell = platform::run_tool(platform::Tool::powershell,
                                               {"-NoProfile", "-NonInteractive", "-Command", "1"});
    fs::current_path(previous);
    ASSERT_TRUE(tasklist) << "no tasklist.exe in the system folder";
    ASSERT_TRUE(powershell) << "no powershell.exe in the system folder";
    EXPECT_EQ(tasklist->find("probe output"), std::string::npos);
    EXPECT_EQ(powershell->find("probe output"), std::string::npos);
    for (const fs::path& copy : planted) {
        EXPECT_FALSE(probe_arguments(copy)) << copy << " ran";
        fs::remove(copy);
    }
}
