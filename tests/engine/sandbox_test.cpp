// The sandbox hands the environment back as it found it: a test that changes
// PATH or a stand-in's knob must not change the next test's world.
#include "engine/sandbox.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

namespace {

std::optional<std::string> env(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

} // namespace

TEST(Sandbox, PutsTheEnvironmentBackAsItWas) {
    const ScopedEnv caller_knob("FENDRAKE_PS_MODE", "flood");
    const ScopedEnv caller_unset("LOCALAPPDATA", nullptr);
    const auto path = env("PATH"), app_data = env("APPDATA");
    {
        Sandbox box;
        EXPECT_EQ(env("FENDRAKE_PS_MODE"), std::nullopt); // the caller's knob is not seen
        EXPECT_EQ(env("LOCALAPPDATA"), box.local_app_data.string());
        EXPECT_TRUE(env("PATH")->starts_with(FENDRAKE_STANDIN_BIN ":"));
        setenv("PATH", "/nonexistent", 1);
        setenv("FENDRAKE_PACKAGE_EXIT", "3", 1);
        unsetenv("APPDATA");
    }
    EXPECT_EQ(env("PATH"), path);
    EXPECT_EQ(env("FENDRAKE_PS_MODE"), "flood");
    EXPECT_EQ(env("LOCALAPPDATA"), std::nullopt);
    EXPECT_EQ(env("APPDATA"), app_data);
    EXPECT_EQ(env("FENDRAKE_PACKAGE_EXIT"), std::nullopt);
    {
        Sandbox twice; // a second sandbox starts from the same place
        EXPECT_EQ(env("PATH"), FENDRAKE_STANDIN_BIN ":" + path.value_or("/usr/bin:/bin"));
    }
}

TEST(Sandbox, StartsAndEndsWithNoLastInstallFolder) {
    // Tests share one process when run together: an install or a launch test
    // must not hand its folder to the next one.
    engine::store_last_install_folder(platform::Path("/before"));
    {
        Sandbox box;
        EXPECT_EQ(read_last_install_folder(), std::nullopt);
        engine::store_last_install_folder(box.root / "installed");
    }
    EXPECT_EQ(read_last_install_folder(), std::nullopt);
}
