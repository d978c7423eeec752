/*
 * Tables of names and argument lists pin down the text rules applied at the program's entry: which
 * executable name leads to a relaunch, which argument asks for an unattended run, and how an
 * outcome becomes one line. The functions take plain values, so no process is started.
 */
#include "main/modes.h"
#include "main/relaunch.h"

#include <gtest/gtest.h>

#include <filesystem>

// The whole name has to match. A no-break space (the bytes C2 A0) in place of the ordinary one is
// a different name.
TEST(Entry, OnlyTheProductNameInAnyAsciiCaseRelaunches) {
    const struct {
        const char* name;
        bool relaunch;
    } cases[] = {
        {"Fendrake Tweaks.exe", true},         {"FENDRAKE TWEAKS.EXE", true},
        {"fendrake tweaks.exe", true},         {"Fendrake Tweaks (1).exe", false},
        {"Fendrake Tweaks.exe.exe", false},    {"FendrakeTweaks.exe", false},
        {"Fendrake Setup.exe", false},         {"Fendrake Tweaks.ex", false},
        {"Fendrake\xC2\xA0Tweaks.exe", false}, {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry::is_product_executable_name(c.name), c.relaunch) << c.name;
}

// Arguments are compared whole, without trimming or case folding, and repeating the argument
// changes nothing.
TEST(Entry, AutoMustBeAnExactArgument) {
    const struct {
        std::vector<platform::NativeString> args;
        bool unattended;
    } cases[] = {
        {{"setup"}, false},
        {{"setup", "--auto"}, true},
        {{"--auto"}, true}, // the program name counts too
        {{"setup", "x y", "--auto", "--auto"}, true},
        {{"setup", "--AUTO"}, false},
        {{"setup", "--auto=1"}, false},
        {{"setup", "-auto"}, false},
        {{"setup", "/auto"}, false},
        {{"setup", "--auto "}, false},
        {{"setup", " --auto"}, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(entry::wants_unattended(c.args), c.unattended)
            << ::testing::PrintToString(c.args);
}

TEST(Entry, ResultLineIsOkWithFolderOrErrorWithSentence) {
    EXPECT_EQ(entry::result_line(std::filesystem::path("/home/a/Programs/Fendrake Tweaks")),
              "ok /home/a/Programs/Fendrake Tweaks");
    // std::unexpected selects the error form, and the sentence follows the word unchanged.
    EXPECT_EQ(entry::result_line(
                  std::unexpected(std::string("The installer couldn\u2019t start. Try again."))),
              "error The installer couldn\u2019t start. Try again.");
}
