// The POSIX platform layer against the real file system and real processes:
// what only POSIX has. The contract both halves keep is in
// platform_contract_test.cpp.
#include "platform/platform.h"
#include "support/scoped_env.h"
#include "unit/contract/fixture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <linux/capability.h>
#include <sstream>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// A fresh folder of its own for each test, removed afterwards.
class PlatformTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (fs::temp_directory_path() / "platform-test-XXXXXX").native();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        dir = pattern;
    }
    void TearDown() override { fs::remove_all(dir); }

    fs::path dir;
};

using contract::bytes_of;
using contract::get;
using contract::put;

// A whole file with the given permissions.
void put(const fs::path& path, const std::string& bytes, fs::perms perms) {
    put(path, bytes);
    fs::permissions(path, perms);
}

constexpr auto runnable = fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec;

} // namespace

TEST(PlatformPaths, NativeBytesBecomeTextLossily) {
    EXPECT_EQ(platform::path_text("/tmp/plain"), "/tmp/plain");
    EXPECT_EQ(platform::path_text("/tmp/caf\xc3\xa9"), "/tmp/caf\xc3\xa9");
    EXPECT_EQ(platform::path_text("/tmp/a\xff\xfe"
                                  "b"),
              "/tmp/a\xef\xbf\xbd\xef\xbf\xbd"
              "b");
    EXPECT_EQ(platform::text_path("/x/O\xe2\x80\x99"
                                  "Brien")
                  .native(),
              "/x/O\xe2\x80\x99"
              "Brien");
}

TEST_F(PlatformTest, TheTemporaryFolderIsAbsoluteAndThisUsersOwn) {
    const std::string own_name = "Fendrake-Setup-temp-" + std::to_string(::geteuid());
    {
        // A folder nobody else may write to is taken as it is.
        ScopedEnv tmpdir("TMPDIR", dir.c_str());
        EXPECT_EQ(platform::temp_folder(), dir);
    }
    {
        // A relative one would lie under the current folder.
        ScopedEnv tmpdir("TMPDIR", "Temp");
        EXPECT_EQ(platform::temp_folder(), std::nullopt);
    }
    // A folder everybody may write to, as /tmp is: a folder of this user's
    // own inside it, the same at every call.
    const fs::path shared = dir / "shared";
    fs::create_directories(shared);
    fs::permissions(shared, fs::perms(01777));
    {
        ScopedEnv tmpdir("TMPDIR", shared.c_str());
        EXPECT_EQ(platform::temp_folder(), shared / own_name);
        EXPECT_EQ(platform::temp_folder(), shared / own_name);
        struct stat info;
        ASSERT_EQ(::lstat((shared / own_name).c_str(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, 0700u);
        EXPECT_EQ(info.st_uid, ::geteuid());
    }
    // That name taken by someone else first (only root can make one for
    // another user here), or by a link to a folder of this user's: a new
    // folder of a random name in its place, private, the same at every call.
    const auto expect_fresh_folder = [&](const char* why) {
        ScopedEnv tmpdir("TMPDIR", shared.c_str());
        const auto fresh = platform::temp_folder();
        ASSERT_TRUE(fresh) << why;
        EXPECT_EQ(platform::temp_folder(), fresh) << why;
        EXPECT_EQ(fresh->parent(), platform::Path(shared)) << why;
        EXPECT_TRUE(platform::path_text(fresh->file_name()).starts_with(own_name + "-"))
            << why << ": " << platform::path_text(*fresh);
        EXPECT_TRUE(contract::private_to_this_user(fs::path(fresh->native()))) << why;
    };
    fs::remove(shared / own_name);
    if (::geteuid() == 0) {
        fs::create_directories(shared / own_name);
        fs::permissions(shared / own_name, fs::perms(0700));
        ASSERT_EQ(::chown((shared / own_name).c_str(), 12345, 12345), 0);
        expect_fresh_folder("another user's folder at the name");
        fs::remove(shared / own_name);
    }
    fs::create_directories(dir / "mine");
    fs::permissions(dir / "mine", fs::perms(0700));
    fs::create_directory_symlink(dir / "mine", shared / own_name);
    expect_fresh_folder("a link at the name");
    // A folder others may write to without the sticky bit: anyone could
    // rename a folder of this user's inside it, so none is used.
    const fs::path open = dir / "open";
    fs::create_directories(open);
    for (const auto mode : {fs::perms(0777), fs::perms(0775)}) {
        fs::permissions(open, mode);
        ScopedEnv tmpdir("TMPDIR", open.c_str());
        EXPECT_EQ(platform::temp_folder(), std::nullopt) << "mode " << int(mode);
        EXPECT_TRUE(fs::is_empty(open));
    }
    {
        ScopedEnv tmpdir("TMPDIR", "");
        EXPECT_EQ(platform::env_path("TMPDIR"), std::nullopt);
    }
}

TEST(PlatformIdentity, OwnExecutableAndProcess) {
    const auto own = platform::own_executable_path();
    ASSERT_TRUE(own);
    EXPECT_TRUE(fs::path(own->native()).is_absolute());
    EXPECT_TRUE(fs::equivalent(own->native(), "/proc/self/exe"));
    EXPECT_EQ(platform::process_id(), static_cast<std::uint32_t>(::getpid()));
}

TEST_F(PlatformTest, AHeldWriteCutShortLeavesNothing) {
    // A file size limit in a child process makes the write fail after the
    // file was opened.
    const fs::path file = dir / "limited";
    const std::string bytes(64 * 1024, 'x');
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        const rlimit limit = {4096, 4096};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::signal(SIGXFSZ, SIG_IGN);
        ::_exit(platform::write_held(file, bytes_of(bytes)) ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "a write cut short at 4096 bytes counted as held";
    EXPECT_FALSE(fs::exists(file)) << "the unfinished file is left";
}

TEST_F(PlatformTest, ARunningExecutableCannotBeWrittenOrReplaced) {
    const fs::path program = dir / "sleeper";
    auto held = platform::copy_held("/bin/sleep", program);
    ASSERT_TRUE(held);
    auto child = platform::start_hidden(*held, {"1"});
    held.reset();
    ASSERT_TRUE(child);

    EXPECT_FALSE(platform::write_held(program, bytes_of("x")));
    EXPECT_EQ(child->wait_for_exit(20ms), std::nullopt);

    EXPECT_EQ(child->wait_for_exit(60s), 0);
    EXPECT_TRUE(platform::write_held(program, bytes_of("x")));
}

// What starts is the file held, whatever is put at its name after the
// write: the name is never looked up again.
TEST_F(PlatformTest, AHeldProgramStartsAsHeldWhateverNowStandsAtItsName) {
    const fs::path program = dir / "package.exe";
    fs::copy_file("/bin/false", dir / "other");
    {
        auto held = platform::copy_held("/bin/true", program);
        ASSERT_TRUE(held);
        fs::rename(dir / "other", program);
        auto child = platform::start_hidden(*held, {});
        ASSERT_TRUE(child);
        EXPECT_EQ(child->wait_for_exit(60s), 0) << "what ran was the file put at the name";
    }
    fs::copy_file("/bin/false", dir / "other");
    auto held = platform::copy_held("/bin/true", dir / "detached");
    ASSERT_TRUE(held);
    fs::rename(dir / "other", dir / "detached");
    fs::remove(dir / "detached");
    EXPECT_TRUE(platform::start_detached(std::move(*held), {})) << "the held file did not start";
}

TEST_F(PlatformTest, FileWritesNeverGoThroughALink) {
    const fs::path document = dir / "document";
    put(document, "the user's own words", fs::perms(0644));
    fs::create_symlink(document, dir / "package.exe");
    ASSERT_TRUE(platform::write_held(dir / "package.exe", bytes_of("package")));
    EXPECT_EQ(get(dir / "package.exe"), "package");
    EXPECT_FALSE(fs::is_symlink(dir / "package.exe"));
    EXPECT_EQ(get(document), "the user's own words");
    EXPECT_EQ(fs::status(document).permissions(), fs::perms(0644));
}

TEST_F(PlatformTest, AnAtomicWriteThatCannotRenameRewritesInPlace) {
    // No new file can be made in a read-only folder, yet its result file may
    // be written: the old content must not outlive the write. Root would
    // write anywhere, so the write runs in a child that has given up the
    // capabilities that override permissions (a plain user has none).
    const fs::path folder = dir / "read-only";
    const fs::path file = folder / "result.txt";
    fs::create_directories(folder);
    put(file, "ok an earlier run", fs::perms(0666));
    fs::permissions(folder, fs::perms(0555));
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
        __user_cap_data_struct caps[2]{};
        if (::syscall(SYS_capget, &header, caps) != 0)
            ::_exit(2);
        for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
            caps[0].effective &= ~(1u << cap);
        if (::syscall(SYS_capset, &header, caps) != 0 ||
            ::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) == 0)
            ::_exit(2);
        ::_exit(platform::write_file_atomically(file, "error now") ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    fs::permissions(folder, fs::perms(0755));
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    EXPECT_EQ(get(file), "error now");
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
}

// The shared contract (tests/unit/platform_contract_test.cpp) links only
// folders, which Wine can show; links to files and dangling links are POSIX's.
TEST_F(PlatformTest, LinksToFilesAndDanglingLinksAreNeverFollowed) {
    const fs::path big = dir / "big";
    put(big, std::string(1'000'000, 'b'));
    const fs::path tree = dir / "tree";
    fs::create_directories(tree / "a");
    put(tree / "a" / "one", std::string(100, 'x'));
    fs::create_symlink(big, tree / "a" / "file-link");
    fs::create_symlink(dir / "gone", tree / "dangling");
    EXPECT_TRUE(platform::exists(tree / "dangling"));

    EXPECT_EQ(platform::folder_size(tree),
              100u + big.native().size() + (dir / "gone").native().size());
    EXPECT_TRUE(platform::delete_tree(tree));
    EXPECT_FALSE(fs::exists(fs::symlink_status(tree)));
    EXPECT_EQ(fs::file_size(big), 1'000'000u);
}

// Fake system tools in a folder put first on PATH.
class RunToolTest : public PlatformTest {
  protected:
    void SetUp() override {
        PlatformTest::SetUp();
        path_.emplace("PATH", (dir.native() + ":" + std::getenv("PATH")).c_str());
    }
    void tool(const std::string& name, const std::string& script) {
        put(dir / name, "#!/bin/sh\n" + script, runnable);
    }

    void TearDown() override {
        if (holder_group_ > 0)
            ::kill(-holder_group_, SIGKILL);
        PlatformTest::TearDown();
    }
    pid_t holder_group_ = 0;

  private:
    std::optional<ScopedEnv> path_;
};

TEST_F(RunToolTest, DrainsBothStreamsSideBySideOnSeveralThreads) {
    // Megabytes to stderr before and after stdout: reading one stream to its
    // end before the other would stall the tool for good.
    tool("powershell.exe", "printf '%s\\n' \"$@\"\n"
                           "head -c 3000000 /dev/zero | tr '\\0' e >&2\n"
                           "head -c 2000000 /dev/zero | tr '\\0' o\n"
                           "head -c 3000000 /dev/zero | tr '\\0' e >&2\n"
                           "echo end\n");
    std::vector<std::optional<std::string>> outputs(3);
    std::vector<std::thread> threads;
    for (std::size_t i = 0; i < outputs.size(); ++i)
        threads.emplace_back([&, i] {
            outputs[i] = platform::run_tool(platform::Tool::powershell,
                                            {"-EncodedCommand", "thread " + std::to_string(i)});
        });
    for (auto& thread : threads)
        thread.join();
    for (std::size_t i = 0; i < outputs.size(); ++i) {
        ASSERT_TRUE(outputs[i]) << i;
        EXPECT_TRUE(*outputs[i] == "-EncodedCommand\nthread " + std::to_string(i) + "\n" +
                                       std::string(2'000'000, 'o') + "end\n")
            << i << ": " << outputs[i]->size() << " bytes";
    }
}

// A process the tool leaves running holds both pipes' write ends, as Wine's
// desktop or a helper of the tool would: the tool's output comes back when the
// tool exits, while the holder still runs (it notes its end in a file). The
// holder leads a process group of its own, ended with the test.
TEST_F(RunToolTest, EndsWithTheToolNotWithAProcessHoldingItsPipes) {
    const fs::path ended = dir / "holder-ended", group = dir / "holder-group";
    tool("tasklist",
         "setsid sh -c 'echo $$ >\"$0.new\"; mv \"$0.new\" \"$0\"; sleep 30; : >\"$1\"' '" +
             group.native() + "' '" + ended.native() + "' &\n" + "until [ -f '" + group.native() +
             "' ]; do sleep 0.01; done\n" + "echo said >&2\necho last\n");
    const auto output = platform::run_tool(platform::Tool::tasklist, {});
    const bool holder_ended = fs::exists(ended);
    std::ifstream(group) >> holder_group_;
    EXPECT_FALSE(holder_ended) << "the run ended only when the holder had";
    EXPECT_EQ(output, "last\n");
}

TEST_F(RunToolTest, FindsEachToolOnPathWithStdinEmpty) {
    tool("tasklist", "echo tasklist \"$@\"; wc -c\n");
    EXPECT_EQ(platform::run_tool(platform::Tool::tasklist, {"/FO", "CSV"}),
              "tasklist /FO CSV\n0\n");
    ScopedEnv only_here("PATH", dir.c_str());
    EXPECT_EQ(platform::run_tool(platform::Tool::powershell, {}), std::nullopt);
    tool("powershell.exe", "exit 3\n");
    EXPECT_EQ(platform::run_tool(platform::Tool::powershell, {}), ""); // the status is ignored
}

TEST(PlatformChild, ExitCodesOfEndedProcesses) {
    auto exits = platform::start_hidden("/bin/sh", {"-c", "exit 7"});
    ASSERT_TRUE(exits);
    EXPECT_EQ(exits->wait_for_exit(60s), 7);
    EXPECT_EQ(exits->wait_for_exit(0ms), 7); // asked again after it was collected

    auto killed = platform::start_hidden("/bin/sh", {"-c", "kill -9 $$"});
    ASSERT_TRUE(killed);
    platform::Child moved = std::move(*killed);
    EXPECT_EQ(moved.wait_for_exit(60s), 128 + 9);
    EXPECT_EQ(killed->wait_for_exit(0ms), std::nullopt); // moved from: nothing

    EXPECT_FALSE(platform::start_hidden("/nonexistent/program", {}));
}

TEST_F(PlatformTest, StartDetachedRunsOnByItself) {
    EXPECT_FALSE(platform::start_detached(dir / "missing", {}));
    EXPECT_FALSE(platform::open_with_default_action(dir / "missing"));
    put(dir / "not-runnable", "#!/bin/sh\n");
    EXPECT_FALSE(platform::start_detached(dir / "not-runnable", {}));

    // The program notes its id and arguments, then stays a while so that its
    // parent can be looked at.
    const fs::path report = dir / "report";
    put(dir / "program",
        "#!/bin/sh\n{ echo $$; printf '[%s]\\n' \"$@\"; } > '" + report.native() + ".tmp'\nmv '" +
            report.native() + ".tmp' '" + report.native() + "'\nsleep 2\n",
        runnable);
    ASSERT_TRUE(platform::start_detached(dir / "program", {"a b", "", "--auto"}));
    for (int i = 0; i < 1000 && !fs::exists(report); ++i)
        std::this_thread::sleep_for(10ms);
    std::istringstream lines(get(report));
    std::string pid, rest;
    std::getline(lines, pid);
    std::getline(lines, rest, '\0');
    EXPECT_EQ(rest, "[a b]\n[]\n[--auto]\n");

    // Not our child: adopted by another process once its first parent left.
    std::istringstream status(get(fs::path("/proc") / pid / "status"));
    std::string line;
    while (std::getline(status, line) && !line.starts_with("PPid:")) {
    }
    ASSERT_TRUE(line.starts_with("PPid:"));
    EXPECT_NE(std::stol(line.substr(5)), static_cast<long>(::getpid()));
}
