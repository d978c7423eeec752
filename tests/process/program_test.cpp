// The built program, started as a separate process the way a user or a
// script starts it: relaunch, mode choice and the unattended result file.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <optional>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A file that is missing or can't be opened reads as an empty string, not as an error, so
// comparing the result with a non-empty text also proves that the file exists.
std::string read_file(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

// The stream is a temporary that closes at the end of the statement, so the bytes are in the file
// before the caller goes on, for example to start the program. Older content is cut off.
void write_file(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// An exit_code of -1 means that no exit status was collected; run() fills in the last three fields
// only after waiting.
struct Finished {
    pid_t pid = -1;
    int exit_code = -1;
    std::string out, err;
};

// A user of the program: own folders, the stand-ins on PATH, the program
// copied under the file name under test.
struct User {
    fs::path root, temp, local_app_data, app_data;
    // NAME=VALUE entries that make up the whole environment of a started program; nothing else is
    // inherited from the test process.
    std::vector<std::string> env;
    std::vector<pid_t> children;

    User() {
        // mkdtemp writes the unique suffix over the X characters, so this has to be a writable
        // array and not a pointer to a literal.
        char pattern[] = "/tmp/fendrake-process-XXXXXX";
        root = mkdtemp(pattern);
        temp = root / "Temp";
        local_app_data = root / "LocalAppData";
        app_data = root / "AppData";
        for (const auto& f : {temp, local_app_data, app_data, root / "Registry", root / "bin"})
            fs::create_directories(f);
        const char* path = std::getenv("PATH");
        env = {"PATH=" + std::string(FENDRAKE_STANDIN_BIN) + ":" + (path ? path : "/usr/bin:/bin"),
               "TMPDIR=" + temp.string(),
               "LOCALAPPDATA=" + local_app_data.string(),
               "APPDATA=" + app_data.string(),
               "FENDRAKE_REGISTRY=" + (root / "Registry").string(),
               "FENDRAKE_PACKAGE_PACE_MS=0"};
    }
    ~User() {
        for (const pid_t pid : children)
            kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
        // With an error code, a folder that can't be removed raises no filesystem_error, which
        // must not escape from a destructor.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    void set(const std::string& name, const std::string& value) {
        // The old entry goes first because a name listed twice would leave it to the reader which
        // value counts. The "=" belongs to the prefix so that setting FENDRAKE_PACKAGE would not
        // erase FENDRAKE_PACKAGE_EXIT.
        std::erase_if(env, [&](const std::string& e) { return e.starts_with(name + "="); });
        env.push_back(name + "=" + value);
    }

    fs::path program(const std::string& name) {
        const fs::path file = root / "bin" / name;
        // Overwriting lets one User ask for the same name twice, as the tests that run the program
        // again do.
        fs::copy_file(FENDRAKE_SETUP_PROGRAM, file, fs::copy_options::overwrite_existing);
        return file;
    }
    fs::path result_file() const { return temp / "fendrake-setup-result.txt"; }
    fs::path installed() const { return local_app_data / "Programs" / "Fendrake Tweaks"; }

    // Starts the program with its output going to files; waits unless told
    // not to. `shell_setup`, when given, runs in a shell that then becomes
    // the program, to start it under limits or signal dispositions.
    Finished run(const fs::path& program, const std::vector<std::string>& args, bool wait = true,
                 const std::string& shell_setup = {}) {
        // For "ulimit -f 1024" this gives: ulimit -f 1024; exec "$0" "$@". The argument after the
        // script becomes $0, here the program, and the rest become $@, so spaces and quotes in
        // them survive. exec keeps the process id, so r.pid and the exit status are the program's
        // own. The string is declared outside the if because argv points into it until the spawn.
        const std::string wrapper = shell_setup + "; exec \"$0\" \"$@\"";
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        if (!shell_setup.empty())
            argv = {const_cast<char*>("/bin/sh"), const_cast<char*>("-c"),
                    const_cast<char*>(wrapper.c_str()), const_cast<char*>(program.c_str())};
        for (const auto& a : args)
            argv.push_back(const_cast<char*>(a.c_str()));
        // posix_spawn takes no counts: both pointer arrays must end with a null pointer.
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (const auto& e : env)
            envp.push_back(const_cast<char*>(e.c_str()));
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // Output goes to files, so waiting first and reading afterwards can't stall the child the
        // way a full pipe would. The names are fixed, so a second run of the same User replaces
        // the output of the first.
        const std::string out = (root / "stdout").string(), err = (root / "stderr").string();
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC,
                                         0644);
        Finished r;
        // EXPECT and not ASSERT, because ASSERT returns without a value and can't be used in a
        // function that returns one.
        EXPECT_EQ(posix_spawn(&r.pid, argv[0], &actions, nullptr, argv.data(), envp.data()), 0);
        posix_spawn_file_actions_destroy(&actions);
        if (!wait)
            return children.push_back(r.pid), r;
        int status = 0;
        waitpid(r.pid, &status, 0);
        // Death by a signal is reported the way a shell does it: SIGKILL (9) gives 137. That keeps
        // a killed program apart from one that ended with 0 or 1.
        r.exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        r.out = read_file(out);
        r.err = read_file(err);
        return r;
    }
};

// The arguments of the running relaunched copy, read from /proc while it
// works. A process of the copy's that is ending, or a child it is starting
// a tool in, can show the copy's file with no command line for a moment:
// such an entry is passed over.
std::optional<std::vector<std::string>> copy_arguments(const fs::path& copy) {
    for (int tries = 0; tries < 200; ++tries) {
        for (const auto& entry : fs::directory_iterator("/proc")) {
            std::error_code ec;
            if (fs::read_symlink(entry.path() / "exe", ec) != copy)
                continue;
            const std::string raw = read_file(entry.path() / "cmdline");
            if (raw.empty())
                continue;
            std::vector<std::string> args;
            for (std::size_t at = 0; at < raw.size();) {
                const std::size_t end = raw.find('\0', at);
                args.push_back(raw.substr(at, end - at));
                at = end + 1;
            }
            return args;
        }
        std::this_thread::sleep_for(10ms);
    }
    return std::nullopt;
}

bool wait_for_file(const fs::path& file) {
    // 600 tries 50 ms apart allow about 30 seconds. Only existence is checked, so reading the file
    // right afterwards relies on it appearing with its full content.
    for (int tries = 0; tries < 600; ++tries) {
        if (fs::exists(file))
            return true;
        std::this_thread::sleep_for(50ms);
    }
    return false;
}

} // namespace

TEST(Program, AProductNamedFileRelaunchesFromACopyWithTheSameArguments) {
    // The spellings differ only in case, so the program has to recognise its product name whatever
    // the case.
    for (const char* name : {"Fendrake Tweaks.exe", "FENDRAKE TWEAKS.EXE", "fendrake tweaks.exe"}) {
        User user;
        user.set("FENDRAKE_PACKAGE_PACE_MS", "30"); // keeps the copy busy for a while
        // Blanks, both kinds of quotes, a backslash and an empty last argument would be changed or
        // lost if the relaunch joined the arguments into one line and split them again.
        const std::vector<std::string> args{"x y", "--auto", "\"quoted\" 'too'", "a\\b", ""};
        const Finished first = user.run(user.program(name), args);
        EXPECT_EQ(first.exit_code, 0) << name;
        EXPECT_EQ(first.out, "");
        // The folder carries the process id of the first process, which is why run() has to report
        // the pid of the program itself.
        const fs::path copy =
            user.temp / ("Fendrake-Setup-run-" + std::to_string(first.pid)) / "Fendrake Setup.exe";
        EXPECT_TRUE(fs::exists(copy)) << name;
        // The first process ended while its copy still works on the install.
        EXPECT_FALSE(fs::exists(user.result_file()));
        // This must come before the wait for the result file: /proc shows the arguments only while
        // the copy is running.
        const auto received = copy_arguments(copy);
        ASSERT_TRUE(received.has_value()) << name;
        std::vector<std::string> expected{copy.string()};
        expected.insert(expected.end(), args.begin(), args.end());
        EXPECT_EQ(*received, expected);
        ASSERT_TRUE(wait_for_file(user.result_file()));
        EXPECT_EQ(read_file(user.result_file()), "ok " + user.installed().string());
    }
}

TEST(Program, AnEarlierResultIsGoneBeforeTheRelaunchingProcessExits) {
    User user;
    write_file(user.result_file(), "ok C:\\from\\an\\earlier\\run");
    user.set("FENDRAKE_PACKAGE_EXIT", "2");
    user.set("FENDRAKE_PACKAGE_NO_EXE", "1");
    const Finished first = user.run(user.program("Fendrake Tweaks.exe"), {"--auto"});
    // The first process answers only for the relaunch, so it ends with 0 although the install
    // fails; the failure shows in the result file alone.
    EXPECT_EQ(first.exit_code, 0);
    if (fs::exists(user.result_file())) {
        // The copy was quick: then it is this run's line.
        EXPECT_TRUE(read_file(user.result_file()).starts_with("error "));
    }
    ASSERT_TRUE(wait_for_file(user.result_file()));
    // The copy replaces the file atomically: once there, it is the whole line.
    EXPECT_EQ(read_file(user.result_file()),
              "error Fendrake didn\u2019t finish installing. Close Fendrake if it\u2019s open, "
              "then try again.");
}

TEST(Program, OtherNamesRunInPlace) {
    for (const char* name :
         {"Fendrake Tweaks (1).exe", "Fendrake Tweaks.exe.exe", "FendrakeTweaks.exe"}) {
        User user;
        const Finished r = user.run(user.program(name), {"--auto"});
        EXPECT_EQ(r.exit_code, 0) << name;
        // No wait is needed here: the process that was waited for did the install itself, so its
        // result must be there once it has ended.
        EXPECT_EQ(read_file(user.result_file()), "ok " + user.installed().string());
        for (const auto& entry : fs::directory_iterator(user.temp))
            EXPECT_FALSE(entry.path().filename().string().starts_with("Fendrake-Setup-run-"));
    }
}

TEST(Program, ARelaunchThatCannotCopyRunsInPlace) {
    User user;
    // A temporary "folder" that is a file: neither the relaunch folder nor
    // the package can be made, so the in-place install fails and says so.
    fs::remove(user.temp);
    write_file(user.temp, "not a folder");
    const Finished r = user.run(user.program("Fendrake Tweaks.exe"), {"--auto"});
    // The exit code carries the proof: a successful relaunch would have ended with 0, and no
    // result file can exist below a path that is itself a file.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(r.out, "");
}

TEST(Program, TheModeNeedsExactlyAuto) {
    // The argument must match as a whole and in case, but its position and repetition don't
    // matter: "one --auto --auto" is unattended, while "--auto" with a trailing blank is not.
    const struct {
        std::vector<std::string> args;
        bool unattended;
    } cases[] = {
        {{"--auto"}, true},   {{"one", "--auto", "--auto"}, true},
        {{"--AUTO"}, false},  {{"--auto=1"}, false},
        {{"-auto"}, false},   {{"/auto"}, false},
        {{"--auto "}, false},
    };
    for (const auto& c : cases) {
        User user;
        // Known old content lets both outcomes be seen: the unattended mode must replace it, the
        // windowed mode must leave it as it is.
        write_file(user.result_file(), "untouched");
        const Finished r = user.run(user.program("Fendrake Setup.exe"), c.args);
        EXPECT_EQ(r.out, "");
        if (c.unattended) {
            EXPECT_EQ(r.exit_code, 0);
            EXPECT_EQ(read_file(user.result_file()), "ok " + user.installed().string());
        } else {
            // The windowed mode: this build has no window, says so on standard
            // error and leaves the result file alone.
            EXPECT_NE(r.exit_code, 0);
            EXPECT_TRUE(r.err.starts_with("Fendrake Setup couldn\u2019t start: ")) << r.err;
            EXPECT_EQ(read_file(user.result_file()), "untouched");
            EXPECT_FALSE(fs::exists(user.installed()));
        }
    }
}

TEST(Program, UnattendedResultReplacesAnOlderLongerFile) {
    User user;
    // At 5006 bytes the old line is longer than the new one, so writing over it without cutting it
    // off would leave a tail of x characters.
    write_file(user.result_file(), "error " + std::string(5000, 'x'));
    const Finished r = user.run(user.program("Fendrake Setup.exe"), {"--auto"});
    EXPECT_EQ(r.exit_code, 0);
    const std::string folder = user.installed().string();
    EXPECT_EQ(read_file(user.result_file()), "ok " + folder);
    // The 3 is the length of "ok " in front of the folder.
    EXPECT_EQ(fs::file_size(user.result_file()), folder.size() + 3);
    EXPECT_TRUE(fs::exists(user.installed() / "Fendrake Tweaks.exe"));
    // Finished again: an update into the same folder.
    EXPECT_EQ(user.run(user.program("Fendrake Setup.exe"), {"--auto"}).exit_code, 0);
}

// A package that fails reaches the error step at once; the engine tier pins
// the wait for a product that will not quit.
TEST(Program, UnattendedFailureWhenThePackageFails) {
    User user;
    user.set("FENDRAKE_PACKAGE_EXIT", "2");
    user.set("FENDRAKE_PACKAGE_NO_EXE", "1");
    const Finished r = user.run(user.program("Fendrake Setup.exe"), {"--auto"});
    // Under this name the program installs in its own process, so the failure reaches the exit
    // code; the relaunching test gets 0 for the same package settings.
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(user.result_file()),
              "error Fendrake didn\u2019t finish installing. Close Fendrake if it\u2019s open, "
              "then try again.");
}

// A result that cannot be written (a folder in the way, which this user
// cannot remove either) leaves the caller nothing to tell this run's outcome
// by but the exit code: it says failure, and a product-named file then runs
// in place rather than hand over and exit with 0.
TEST(Program, AResultThatCannotBeWrittenEndsWithExitCodeOne) {
    for (const char* name : {"Fendrake Setup.exe", "Fendrake Tweaks.exe"}) {
        User user;
        fs::create_directories(user.result_file() / "in-the-way");
        const Finished r = user.run(user.program(name), {"--auto"});
        EXPECT_EQ(r.exit_code, 1) << name;
        EXPECT_TRUE(fs::exists(user.installed() / "Fendrake Tweaks.exe")) << name;
        for (const auto& entry : fs::directory_iterator(user.temp))
            EXPECT_FALSE(entry.path().filename().string().starts_with("Fendrake-Setup-run-"))
                << name << ": relaunched although the earlier result could not go";
        user.set("FENDRAKE_PACKAGE_EXIT", "2");
        EXPECT_EQ(user.run(user.program(name), {"--auto"}).exit_code, 1) << name;
    }
}

TEST(Program, APlantedLinkAtThePackageNameIsNeverWrittenThrough) {
    User user;
    const fs::path document = user.root / "document.txt";
    write_file(document, "the user's own words");
    fs::permissions(document, fs::perms(0644));
    fs::create_symlink(document, user.temp / "Fendrake-Setup-2.9.0.exe");
    const Finished r = user.run(user.program("Fendrake Setup.exe"), {"--auto"});
    EXPECT_EQ(r.exit_code, 0);
    EXPECT_EQ(read_file(user.result_file()), "ok " + user.installed().string());
    EXPECT_EQ(read_file(document), "the user's own words");
    EXPECT_EQ(fs::status(document).permissions(), fs::perms(0644));
}

TEST(Program, HostileStartConditionsStillEndWithAResult) {
    // A file-size limit (1 MiB, below the package's size) must fail the
    // write, not kill the program; a parent that ignores SIGCHLD must not
    // hide the package's exit.
    {
        User user;
        const Finished r =
            user.run(user.program("Fendrake Setup.exe"), {"--auto"}, true, "ulimit -f 1024");
        EXPECT_EQ(r.exit_code, 1);
        EXPECT_EQ(read_file(user.result_file()),
                  "error Couldn\u2019t get the installer ready. Check there\u2019s free space on "
                  "your C: drive.");
        for (const auto& entry : fs::directory_iterator(user.temp))
            EXPECT_FALSE(entry.path().filename().string().starts_with("Fendrake-Setup-package-"))
                << "the unfinished package's folder is left";
    }
    {
        User user;
        const Finished r =
            user.run(user.program("Fendrake Setup.exe"), {"--auto"}, true, "trap '' CHLD");
        EXPECT_EQ(r.exit_code, 0);
        EXPECT_EQ(read_file(user.result_file()), "ok " + user.installed().string());
    }
}

TEST(Program, AVersionOfSeveralLinesKeepsTheResultOnOneLine) {
    User user;
    // The line break sits inside the version, and the expected message keeps just the part before
    // it, 2.8.4, so a reader of the result file still finds one line.
    user.set("FENDRAKE_PACKAGE_VERSION", "2.8.4\r\n2.8.4.1");
    const Finished r = user.run(user.program("Fendrake Setup.exe"), {"--auto"});
    EXPECT_EQ(r.exit_code, 1);
    EXPECT_EQ(read_file(user.result_file()),
              "error Fendrake didn\u2019t finish installing (you still have 2.8.4). Close Fendrake "
              "if it\u2019s open, then try again.");
}
