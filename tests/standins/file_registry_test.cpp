/*
 * Exercises the folder-backed registry on a real temporary directory, partly through its own calls
 * and partly by looking at the files beneath. Each test starts without a root folder, so the first
 * write or create_key call also has to create the root.
 */
#include "file_registry.h"

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// Gives each test its own root, named from the process id and the test name so that parallel runs
// do not collide. SetUp clears what an aborted run may have left under the same name.
class FileRegistry : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = fs::temp_directory_path() /
                ("file-registry-test-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(root_);
    }
    void TearDown() override { fs::remove_all(root_); }
    fs::path root_;
};

TEST_F(FileRegistry, NamesMatchWithoutRegardToCaseAndKeepTheirStoredSpelling) {
    ASSERT_TRUE(file_registry::set_value(root_, "HKCU/Software/MyKey", "InstallLocation", "/a"));
    EXPECT_EQ(file_registry::get_value(root_, "hkcu:\\SOFTWARE\\mykey", "installlocation"), "/a");

    ASSERT_TRUE(file_registry::set_value(root_, "HKCU/software/MYKEY", "INSTALLLOCATION", "/b"));
    // The disk is checked directly: the second write must reuse the first spelling at every level,
    // not add a folder beside it.
    EXPECT_TRUE(fs::exists(root_ / "HKCU/Software/MyKey/InstallLocation.val"));
    EXPECT_FALSE(fs::exists(root_ / "HKCU/software"));
    EXPECT_EQ(file_registry::get_value(root_, "HKCU/Software/MyKey", "InstallLocation"), "/b");
}

TEST_F(FileRegistry, MissingKeysAndValuesAreNothing) {
    EXPECT_FALSE(file_registry::find_key(root_, "HKCU/Software"));
    EXPECT_FALSE(file_registry::get_value(root_, "HKCU/Software", "X"));
    ASSERT_TRUE(file_registry::create_key(root_, "HKCU/Software"));
    EXPECT_TRUE(file_registry::find_key(root_, "HKCU/Software"));
    // Unlike the lookup before create_key, the key exists now and only the value is missing.
    EXPECT_FALSE(file_registry::get_value(root_, "HKCU/Software", "X"));
    EXPECT_TRUE(file_registry::subkeys(root_, "HKCU/Nothing").empty());
}

TEST_F(FileRegistry, ValuesHoldRawTextAndDwordsAsDecimal) {
    // Outer spaces, a CR LF pair and a byte that is not valid UTF-8 would expose trimming,
    // line-end translation or re-encoding.
    const std::string odd = "  C:\\Users\\O\u2019Brien\r\nsecond line \xFF";
    ASSERT_TRUE(file_registry::set_value(root_, "HKCU/K", "Text", odd));
    // The largest 32-bit value would come back negative if it passed through a signed int.
    ASSERT_TRUE(file_registry::set_dword(root_, "HKCU/K", "Size", 4294967295u));
    ASSERT_TRUE(file_registry::set_value(root_, "HKCU/K", "Empty", ""));
    EXPECT_EQ(file_registry::get_value(root_, "HKCU/K", "Text"), odd);
    EXPECT_EQ(file_registry::get_value(root_, "HKCU/K", "Size"), "4294967295");
    EXPECT_EQ(file_registry::get_value(root_, "HKCU/K", "Empty"), "");
}

TEST_F(FileRegistry, SubkeysComeInUpperCasedOrderAndValuesAreNoSubkeys) {
    for (const char* name : {"b", "_x", "C", "A", "{guid}"})
        ASSERT_TRUE(file_registry::create_key(root_, std::string("HKCU/U/") + name));
    // A value file lies in the same folder as the subkeys and must not be listed among them.
    ASSERT_TRUE(file_registry::set_value(root_, "HKCU/U", "DisplayName", "not a key"));
    // Upper-cased, "_" (0x5F) sorts after the letters and "{" (0x7B) after it.
    EXPECT_EQ(file_registry::subkeys(root_, "HKCU/U"),
              (std::vector<std::string>{"A", "b", "C", "_x", "{guid}"}));
}

TEST_F(FileRegistry, PathsThatWouldLeaveTheRootNameNoKey) {
    // With HKCU present, "HKCU/../.." would resolve to a real folder, so the refusal must come
    // from the path check and not from a missing key.
    fs::create_directories(root_ / "HKCU");
    for (const char* key : {"HKCU/../..", "HKCU/./Software", "..\\outside"}) {
        EXPECT_FALSE(file_registry::find_key(root_, key)) << key;
        EXPECT_FALSE(file_registry::create_key(root_, key)) << key;
        EXPECT_FALSE(file_registry::set_value(root_, key, "V", "x")) << key;
    }
    // Here the key is valid and the value name alone is refused, for its slash.
    EXPECT_FALSE(file_registry::set_value(root_, "HKCU", "../escape", "x"));
    EXPECT_FALSE(fs::exists(root_.parent_path() / "escape.val"));
}

} // namespace
