// Finding, recording and checking the installation through the PowerShell
// stand-in and the file registry.
#include "engine/install_folder.h"
#include "engine/sandbox.h"

#include <gtest/gtest.h>

using namespace engine;

// With no entry to write to, recording a location changes nothing. The second half puts a real
// product at the recorded location, so the entry's bare name, without a version after it, is the
// one reason left for falling back to the default folder.
TEST(InstallFolder, WithoutAnEntryTheDefaultFolderAndNothingRecorded) {
    Sandbox box;
    EXPECT_EQ(find_install_folder(), box.default_folder());
    record_install_location("/somewhere/else");
    EXPECT_EQ(box.install_location(), "<none>");
    // Only a display name followed by a space and more text is the product.
    box.add_uninstall_entry("Fendrake Tweaks");
    box.set_install_location((box.root / "apps").string());
    place_product(box.root / "apps");
    EXPECT_EQ(find_install_folder(), box.default_folder());
}

TEST(InstallFolder, InstallLocationDecidesWhenItHoldsTheProduct) {
    Sandbox box;
    const fs::path apps = box.root / "D" / "Apps" / "Fendrake Tweaks";
    place_product(apps);
    // The legacy folder holds a product as well, so its rows below are turned down for being that
    // folder, with or without a trailing slash, and not for lacking an executable.
    place_product(box.legacy_folder());
    fs::create_directories(box.root / "empty");
    const struct {
        std::string location;
        fs::path expected;
    } cases[] = {
        {apps.string(), apps},
        {"  " + apps.string() + "\t ", apps}, // blanks around the value are trimmed
        {(box.root / "empty").string(), box.default_folder()},
        {box.legacy_folder().string() + "/", box.default_folder()},
        {box.legacy_folder().string(), box.default_folder()},
        {"", box.default_folder()},
    };
    box.add_uninstall_entry("fendrake tweaks 2.8.4"); // letter case of the name does not matter
    // Each pass overwrites the location of the same single entry, so the rows do not add up.
    for (const auto& c : cases) {
        box.set_install_location(c.location);
        EXPECT_EQ(find_install_folder(), c.expected) << c.location;
    }
}

// Folder a must win although its entry is added second and has the lower version. Byte order would
// put {BBB} before {aaa}, as "B" is 0x42 and "a" is 0x61; the expected order is the one that
// disregards letter case.
TEST(InstallFolder, TheFirstListedEntryWins) {
    Sandbox box;
    place_product(box.root / "a");
    place_product(box.root / "b");
    box.add_uninstall_entry("Fendrake Tweaks 2.9.0", "{BBB}");
    box.set_install_location((box.root / "b").string(), "{BBB}");
    box.add_uninstall_entry("Fendrake Tweaks 2.8.0", "{aaa}");
    box.set_install_location((box.root / "a").string(), "{aaa}");
    EXPECT_EQ(find_install_folder(), box.root / "a");
}

TEST(InstallFolder, RecordWritesOddFolderNamesUnchanged) {
    Sandbox box;
    box.add_uninstall_entry("Fendrake Tweaks 2.9.0");
    // PowerShell takes U+2018 to U+201B for single quotes just like the ASCII one, so any of them
    // could end a quoted value early and turn the rest into commands. The other rows cover a
    // relative path and a value of 2000 characters.
    const std::string odd[] = {
        "D:\\Apps\\Fendrake Tweaks",  "C:\\Users\\O'Brien\\x",
        "C:\\Users\\O\u2019Brien\\x", "q\u2018q\u201Aq\u201Bq'' \"; Remove-Item -Recurse C:\\ ; '",
        "relative\\folder",           std::string(2000, 'x'),
    };
    for (const auto& folder : odd) {
        record_install_location(folder);
        // Compares with the exact text, so a doubled quote left over from escaping would fail
        // here.
        EXPECT_EQ(box.install_location(), folder);
    }
}

TEST(InstallFolder, VersionIsReadOrEmpty) {
    Sandbox box;
    place_product(box.root / "p", "2.9.0.0");
    EXPECT_EQ(read_product_version(box.root / "p" / "Fendrake Tweaks.exe"), "2.9.0.0");
    EXPECT_EQ(read_product_version(box.root / "missing.exe"), "");
    // The last script run is the query for the missing file, so this pins the text sent for it.
    // -LiteralPath keeps characters such as [ and ] in a folder name from being read as wildcards.
    EXPECT_TRUE(box.scripts().back().starts_with("& { (Get-Item -LiteralPath '" +
                                                 (box.root / "missing.exe").string() +
                                                 "').VersionInfo.ProductVersion } | "))
        << box.scripts().back();
}

TEST(InstallFolder, AnAnswerOutsideAsciiComesBackAndAMalformedOneCountsAsNone) {
    Sandbox box;
    // Escaped by the script, decoded by the program: an accent, U+2019, a
    // character outside the Basic Multilingual Plane and the escape's '%'.
    const fs::path moved = box.root / "Apps" / "Jos\u00E9\u2019s 100% Tweaks \U0001D11E";
    place_product(moved, "2.9.0.0");
    box.add_uninstall_entry("Fendrake Tweaks 2.9.0");
    box.set_install_location(moved.string());
    EXPECT_EQ(find_install_folder(), moved);
    EXPECT_EQ(read_product_version(moved / "Fendrake Tweaks.exe"), "2.9.0.0");
    // Bytes that are not the scripts' ASCII (a code page's, say) are no answer.
    const ScopedEnv mode("FENDRAKE_PS_MODE", "invalid-utf8");
    // The entry and the product are still in place and were found a moment ago, so the default
    // folder can only come from the answer being discarded. The version likewise turns empty
    // although the executable exists.
    EXPECT_EQ(find_install_folder(), box.default_folder());
    EXPECT_EQ(read_product_version(moved / "Fendrake Tweaks.exe"), "");
}

// With the variable unset, the paths start at "Programs" with no folder in front. The lookup has
// no entry to go by and ends at the same relative default.
TEST(InstallFolder, WithoutLocalAppDataTheFoldersAreRelative) {
    Sandbox box;
    const ScopedEnv unset("LOCALAPPDATA", nullptr);
    EXPECT_EQ(default_install_folder(), fs::path("Programs/Fendrake Tweaks"));
    EXPECT_EQ(legacy_install_folder(), fs::path("Programs/Fendrake"));
    EXPECT_EQ(find_install_folder(), fs::path("Programs/Fendrake Tweaks"));
}
