// Running scripts through the PowerShell stand-in and its output knobs.
#include "engine/install_folder.h"
#include "engine/sandbox.h"
#include "engine/script_runner.h"

#include <gtest/gtest.h>

TEST(ScriptRunner, OutputIsDecodedAndTrimmed) {
    Sandbox box;
    const fs::path exe = box.root / "p" / "Fendrake Tweaks.exe";
    place_product(exe.parent_path(), "2.9.0.0");
    const std::string script = engine::version_script(exe);
    const struct {
        const char* mode;
        std::string expected;
    } cases[] = {
        {"", "2.9.0.0"}, {"crlf-blank", "2.9.0.0"}, {"silent", ""},
        {"stderr", ""},  {"flood", "2.9.0.0"}, // after megabytes on both streams: both pipes are
                                               // drained
    };
    for (const auto& c : cases) {
        // Set anew for each case and put back at the end of the turn, so modes do not mix.
        const ScopedEnv mode("FENDRAKE_PS_MODE", c.mode);
        // The decoder may also give no value, which would not equal "": silence must decode to an
        // empty answer, not to a failure.
        EXPECT_EQ(engine::decode_printed_ascii(engine::run_powershell(script)), c.expected)
            << c.mode;
    }
}

TEST(ScriptRunner, InvalidBytesBecomeReplacementCharacters) {
    Sandbox box;
    place_product(box.root / "p");
    const ScopedEnv mode("FENDRAKE_PS_MODE", "invalid-utf8");
    const std::string out =
        engine::run_powershell(engine::version_script(box.root / "p" / "Fendrake Tweaks.exe"));
    // These three bytes are U+FFFD in UTF-8. The decoder is not called here, so run_powershell
    // itself must have put them in.
    EXPECT_NE(out.find("\xEF\xBF\xBD"), std::string::npos);
    // The byte FF never occurs in valid UTF-8.
    EXPECT_EQ(out.find('\xFF'), std::string::npos);
}

TEST(ScriptRunner, WithoutPowerShellTheResultIsEmpty) {
    Sandbox box;
    const ScopedEnv no_tools("PATH", "/nonexistent");
    EXPECT_EQ(engine::run_powershell("abc"), "");
    // With no script answer to go by, the search falls back to the default folder.
    EXPECT_EQ(engine::find_install_folder(), box.default_folder());
}
