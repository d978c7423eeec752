// The stand-in programs together, as the setup program meets them: the
// package installs into a folder the registry names, PowerShell finds it and
// reads the version, tasklist sees the product running even after the
// package replaced its file, and the product quits on the signal.
#include "file_registry.h"
#include "standin_names.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <pwd.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

// Handed to posix_spawn, so that a started product sees the variables a test has set by then.
extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path bin = FENDRAKE_STANDIN_BIN;

// Runs a program and returns its stdout and exit status.
std::pair<std::string, int> run(const fs::path& program, std::vector<std::string> args) {
    // popen passes the command through a shell; the single quotes keep the spaces in "Fendrake
    // Tweaks.exe" and the backslash in "PC\ann" as they are.
    std::string command = "'" + program.string() + "'";
    for (const std::string& arg : args)
        command += " '" + arg + "'"; // the arguments used here hold no apostrophe
    FILE* pipe = ::popen((command + " 2>/dev/null").c_str(), "r");
    std::string out;
    std::array<char, 4096> buffer;
    for (std::size_t n; (n = std::fread(buffer.data(), 1, buffer.size(), pipe)) > 0;)
        out.append(buffer.data(), n);
    // A shell that did not exit normally gives -1, which no expected status equals.
    const int status = ::pclose(pipe);
    return {out, WIFEXITED(status) ? WEXITSTATUS(status) : -1};
}

// PowerShell's -EncodedCommand takes base64 over UTF-16LE. A zero byte after each character makes
// that encoding for ASCII only, so scripts must hold nothing else. "A" becomes the bytes 41 00 and
// then "QQA=": two characters from the first byte, one from the second, one "=" for the missing
// third.
std::string base64_utf16le(std::string_view ascii) {
    static constexpr char alphabet[] =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string bytes, out;
    for (const char c : ascii)
        bytes += c, bytes += '\0';
    for (std::size_t i = 0; i < bytes.size(); i += 3) {
        std::uint32_t v = std::uint8_t(bytes[i]) << 16;
        if (i + 1 < bytes.size())
            v |= std::uint8_t(bytes[i + 1]) << 8;
        if (i + 2 < bytes.size())
            v |= std::uint8_t(bytes[i + 2]);
        out += alphabet[v >> 18];
        out += alphabet[(v >> 12) & 63];
        out += i + 1 < bytes.size() ? alphabet[(v >> 6) & 63] : '=';
        out += i + 2 < bytes.size() ? alphabet[v & 63] : '=';
    }
    return out;
}

// The scripts are full of apostrophes, which run cannot quote; base64 has none, so encoding also
// gets them through the shell unchanged.
std::pair<std::string, int> powershell(std::string_view script) {
    return run(bin / "powershell.exe", {"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                        "Bypass", "-EncodedCommand", base64_utf16le(script)});
}

// A script whose answer is read, inside the block that prints it in ASCII.
std::string printing_ascii(const std::string& script) {
    // Each object the script puts out becomes one printed line, and a script without output prints
    // nothing. Code 37 is "%", escaped so that a "%" in the answer always starts an escape: "é"
    // comes out as %00E9.
    return "& { " + script +
           R"ps( } | ForEach-Object { $s = [string]$_; -join @(for ($i = 0; $i -lt $s.Length; $i++) { $c = [int]$s[$i]; if ($c -ge 32 -and $c -le 126 -and $c -ne 37) { $s[$i] } else { '%{0:X4}' -f $c } }) })ps";
}
// Works in two steps: the first Uninstall subkey whose DisplayName starts with the product name
// and a space gives a key name, then InstallLocation is read from the key of that same name
// directly under Software. Without a match in the first step the second is not tried.
const std::string lookup_script = printing_ascii(
    R"ps($p = 'Fendrake Tweaks'; $uk = Get-ChildItem 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall' -ErrorAction SilentlyContinue | Where-Object { "$((Get-ItemProperty $_.PSPath).DisplayName)" -like ($p + ' *') } | Select-Object -First 1; if ($uk) { (Get-ItemProperty ('HKCU:\Software\' + $uk.PSChildName) -ErrorAction SilentlyContinue).InstallLocation })ps");
// The path stands in a single-quoted PowerShell string, so it may hold no apostrophe; -LiteralPath
// keeps brackets in it from acting as wildcards.
std::string version_script(const fs::path& exe) {
    return printing_ascii("(Get-Item -LiteralPath '" + exe.string() +
                          "').VersionInfo.ProductVersion");
}

std::string tasklist_product() {
    return run(bin / "tasklist", {"/FI", "IMAGENAME eq Fendrake Tweaks.exe", "/FO", "CSV", "/NH"})
        .first;
}

TEST(StandinPrograms, InstallFindRunReplaceAndQuit) {
    // The process id keeps test programs running at the same time in separate folders; remove_all
    // then clears what an earlier run with the same id may have left.
    const fs::path root =
        fs::temp_directory_path() / ("standin-programs-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path registry = root / "registry", folder = root / "Apps" / "Fendrake Tweaks";
    // Set before the product starts, because tasklist compares this variable with the environment
    // in /proc/<pid>/environ and lists only processes that carry the same value.
    const ScopedEnv registry_env("FENDRAKE_REGISTRY", registry.c_str());
    const ScopedEnv local("LOCALAPPDATA", (root / "local").c_str());
    const ScopedEnv roaming("APPDATA", (root / "roaming").c_str());
    const ScopedEnv pace("FENDRAKE_PACKAGE_PACE_MS", "0");
    const std::string product_key =
        std::string(standin::software_root) + "/" + std::string(standin::package_key_name);
    // Stored before the first install, since this value decides the folder that the checks below
    // expect.
    ASSERT_TRUE(
        file_registry::set_value(registry, product_key, "InstallLocation", folder.string()));

    // InstallLocation is already there, but no Uninstall entry leads to it yet. Comparing the
    // status as well tells an empty answer from a script that failed.
    EXPECT_EQ(powershell(lookup_script), std::make_pair(std::string(), 0)); // no entry yet
    ASSERT_EQ(run(bin / "standin-package", {"/S", "/currentuser"}).second, 0);
    // Compared unescaped, which works while the temporary folder's path is printable ASCII without
    // "%".
    EXPECT_EQ(powershell(lookup_script).first, folder.string() + "\r\n");
    const fs::path exe = folder / "Fendrake Tweaks.exe";
    EXPECT_EQ(powershell(version_script(exe)).first, "2.9.0.0\r\n");

    // Start the installed product, then install over it with another version.
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    std::this_thread::sleep_for(200ms);
    // Name and process id together, as tasklist prints them side by side, so another running copy
    // of the product does not count.
    const std::string line = "\"Fendrake Tweaks.exe\",\"" + std::to_string(pid) + "\",";
    EXPECT_NE(tasklist_product().find(line), std::string::npos);
    {
        // Lives only in this block, so that the other version applies to the second install alone.
        const ScopedEnv older("FENDRAKE_PACKAGE_VERSION", "2.8.4");
        EXPECT_EQ(run(bin / "standin-package", {"/S", "/currentuser"}).second, 0);
    }
    EXPECT_EQ(powershell(version_script(exe)).first, "2.8.4\r\n");
    // When a running executable's file is removed, its /proc link gains " (deleted)"; image_name
    // cuts that off, so the listed name stays the same.
    EXPECT_NE(tasklist_product().find(line), std::string::npos); // its file was replaced

    fs::create_directories(root / "roaming" / "Fendrake Tweaks");
    std::ofstream(root / "roaming" / "Fendrake Tweaks" / "quit-for-update") << "1";
    // Stays -1 until waitpid reaps the product, and WIFEXITED is false for -1 on Linux, so "not
    // reaped" reads as "not exited" below.
    int status = -1;
    // Polls for about 3 seconds; waitpid returns 0 as long as the product runs.
    for (int i = 0; i < 30 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(100ms);
    // Ends and reaps a product that missed the signal, so the test neither hangs nor leaves it
    // running; the status then shows a kill and the next check fails.
    if (!WIFEXITED(status))
        ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(tasklist_product().find(line), std::string::npos);
    fs::remove_all(root);
}

// The demo product after an update: the signal the setup left behind does
// not end its next start; a new signal ends it and is consumed.
TEST(StandinPrograms, DemoProductIgnoresAnEarlierSignalAndConsumesANewOne) {
    const fs::path root =
        fs::temp_directory_path() / ("standin-demo-test-" + std::to_string(::getpid()));
    fs::remove_all(root);
    const fs::path data = root / "roaming" / "Fendrake Tweaks", signal = data / "quit-for-update";
    const fs::path log = root / "demo.log";
    fs::create_directories(data);
    std::ofstream(signal) << "1"; // left from the update before
    const ScopedEnv roaming("APPDATA", (root / "roaming").c_str());
    const ScopedEnv demo_log("FENDRAKE_DEMO_LOG", log.c_str());

    const fs::path exe = bin / "Fendrake Tweaks.exe";
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(exe.c_str()), nullptr};
    ASSERT_EQ(::posix_spawn(&pid, exe.c_str(), nullptr, nullptr, argv, environ), 0);
    // Reads the whole log anew on each call. A log not yet created reads as empty text, so polling
    // can begin before the product writes.
    const auto logged = [&] {
        std::ifstream in(log);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    // Waits up to 5 seconds for the start to be logged, since the checks below mean something only
    // after the product has met the old signal.
    for (int i = 0; i < 100 && logged().find("started") == std::string::npos; ++i)
        std::this_thread::sleep_for(50ms);
    int status = -1;
    EXPECT_FALSE(fs::exists(signal)) << "the earlier signal is still there";
    // With WNOHANG, 0 means that the product is still running.
    EXPECT_EQ(::waitpid(pid, &status, WNOHANG), 0)
        << "the product ended at its start; its log: " << logged();

    // Written only after the old file was seen to be gone, so its absence at the end speaks for
    // this signal and not the earlier one.
    std::ofstream(signal) << "1";
    for (int i = 0; i < 60 && ::waitpid(pid, &status, WNOHANG) == 0; ++i)
        std::this_thread::sleep_for(100ms);
    if (!WIFEXITED(status))
        ::kill(pid, SIGKILL), ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "its log: " << logged();
    EXPECT_FALSE(fs::exists(signal)) << "the signal it quit on is still there";
    fs::remove_all(root);
}

std::pair<std::string, int> tasklist_for(const std::string& image, const std::string& user) {
    return run(bin / "tasklist",
               {"/FI", "IMAGENAME eq " + image, "/FI", "USERNAME eq " + user, "/FO", "CSV", "/NH"});
}

// The quotes on both sides make the number match whole: 10 is not found in the line of 101.
std::string listed(std::uint32_t pid) {
    return "\",\"" + std::to_string(pid) + "\",";
}

TEST(StandinTasklist, UserFilterKeepsOnlyThatUsersProcesses) {
    // This table replaces the machine's processes, so the ids are free to choose and no such
    // process needs to run.
    const ScopedEnv table("FENDRAKE_TASKLIST_PROCESSES",
                          "101\tPC\\ann\tFendrake Tweaks.exe\n"
                          "102\tPC\\bob\tFendrake Tweaks.exe\n"
                          "103\t\tFendrake Tweaks.exe\n" // owner cannot be read
                          "104\tPC\\ann\tother.exe\n"
                          "105\tPC\\Ann Lee\tFendrake Tweaks.exe\n"
                          "106\tann\tFendrake Tweaks.exe\n"); // no domain
    // Each user with the ids that must be listed. "ann" has no backslash, so PC\ann is cut to its
    // account part and 101 matches, as does 106, stored without a domain. "OTHER\ann" is compared
    // in full and matches neither. 104 fails on its image name and 103 has no owner to match.
    const struct {
        const char* user;
        std::vector<std::uint32_t> pids;
    } cases[] = {
        {"PC\\ann", {101}},  {"pc\\ANN", {101}}, // case does not matter
        {"ann", {101, 106}},                     // without a domain, the account part
        {"PC\\bob", {102}},  {"PC\\Ann Lee", {105}}, {"OTHER\\ann", {}},
        {"PC\\an", {}},      {"nobody", {}},
    };
    for (const auto& c : cases) {
        const auto [out, status] = tasklist_for("Fendrake Tweaks.exe", c.user);
        EXPECT_EQ(status, 0) << c.user;
        // Goes through all six ids, so a process listed wrongly fails the test just as a missing
        // one does.
        for (const std::uint32_t pid : {101u, 102u, 103u, 104u, 105u, 106u}) {
            const bool wanted = std::ranges::find(c.pids, pid) != c.pids.end();
            EXPECT_EQ(out.find(listed(pid)) != std::string::npos, wanted) << c.user << " " << pid;
        }
        // No match is not an error for tasklist: the status stays 0 and the sentence takes the
        // place of the lines.
        if (c.pids.empty()) {
            EXPECT_TRUE(out.starts_with("INFO: No tasks")) << c.user;
        }
    }
    // Without a user filter, every user's product is listed.
    const std::string all = tasklist_product();
    // 103 appears here because owners matter only under a user filter; 104 is left out as its
    // image is other.exe.
    for (const std::uint32_t pid : {101u, 102u, 103u, 105u, 106u})
        EXPECT_NE(all.find(listed(pid)), std::string::npos) << pid;
}

TEST(StandinTasklist, RealProcessesCarryTheirOwner) {
    // This test program itself, under the name the setup program gives its user.
    const passwd* entry = ::getpwuid(::geteuid());
    // Falls back to the number as owner does for an account without a name, so both sides spell
    // the user alike.
    const std::string me = entry ? entry->pw_name : std::to_string(::geteuid());
    const std::string image = fs::read_symlink("/proc/self/exe").filename().string();
    EXPECT_NE(tasklist_for(image, me).first.find(listed(::getpid())), std::string::npos);
    // The same query with a user name one letter off shows that the filter, not the image name
    // alone, decided the line above.
    EXPECT_EQ(tasklist_for(image, me + "x").first.find(listed(::getpid())), std::string::npos);
}

TEST(StandinTasklist, RejectsCommandLinesTheSetupProgramDoesNotGive) {
    // After the missing image name come a filter on an unknown field, a second USERNAME, a missing
    // /NH and a /FI without its value.
    const std::vector<std::vector<std::string>> bad = {
        {"/FI", "USERNAME eq ann", "/FO", "CSV", "/NH"}, // no image name
        {"/FI", "IMAGENAME eq a.exe", "/FI", "PID eq 5", "/FO", "CSV", "/NH"},
        {"/FI", "IMAGENAME eq a.exe", "/FI", "USERNAME eq a", "/FI", "USERNAME eq b", "/FO", "CSV",
         "/NH"},
        {"/FI", "IMAGENAME eq a.exe", "/FO", "CSV"},
        {"/FI", "IMAGENAME eq a.exe", "/FI"},
    };
    // The argument counts 5, 7, 9, 4 and 3 all differ, so the printed size tells which case
    // failed.
    for (const auto& args : bad)
        EXPECT_EQ(run(bin / "tasklist", args).second, 1) << args.size();
    // Field names and "eq" match in any case. The status is 0 whether or not an a.exe runs, so
    // this checks the parsing alone.
    EXPECT_EQ(run(bin / "tasklist",
                  {"/FI", "imagename EQ a.exe", "/FI", "username eq a", "/FO", "CSV", "/NH"})
                  .second,
              0);
}

} // namespace
