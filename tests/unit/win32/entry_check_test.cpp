// The checks that keep a delete to the entry its folder listed: an entry
// opened by name is taken only when its handle shows what the listing said,
// in that folder and on that folder's volume, and the top of a tree is
// listed through its parent's handle, with its id.
#include "platform/platform.h"
#include "platform/win32/entry_handle.h"
#include "unit/win32/win32_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <windows.h>

namespace {

using fixtures::ScratchFolder;
using platform::win32::Listed;
using platform::win32::Place;
using platform::win32::Seen;
namespace fs = std::filesystem;

platform::win32::UniqueHandle open_to_list(const fs::path& folder) {
    return platform::win32::UniqueHandle(
        CreateFileW(folder.c_str(), FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | SYNCHRONIZE,
                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                    FILE_FLAG_BACKUP_SEMANTICS, nullptr));
}

} // namespace

TEST(EntryCheck, TheHandleMustShowWhatTheFolderListed) {
    const Place parent{L"\\users\\me\\Temp\\run", 0x1234};
    const Listed listed{L"sub", FILE_ATTRIBUTE_DIRECTORY, 0, 42, 0};
    const Seen same{42, FILE_ATTRIBUTE_DIRECTORY, L"\\users\\me\\Temp\\run\\sub", 0x1234};
    const struct {
        const char* what;
        Seen seen;
        Listed listed;
        bool taken;
    } rows[] = {
        {"the entry listed", same, listed, true},
        {"the name in other letter case",
         {42, FILE_ATTRIBUTE_DIRECTORY, L"\\USERS\\me\\temp\\run\\SUB", 0x1234},
         listed,
         true},
        {"a listing without ids",
         {7, FILE_ATTRIBUTE_DIRECTORY, same.name, 0x1234},
         Listed{L"sub", FILE_ATTRIBUTE_DIRECTORY, 0, 0, 0},
         true},
        {"the same path on another volume",
         {42, FILE_ATTRIBUTE_DIRECTORY, same.name, 0x5678},
         listed,
         false},
        {"the same path on another volume, listed without ids",
         {42, FILE_ATTRIBUTE_DIRECTORY, same.name, 0x5678},
         Listed{L"sub", FILE_ATTRIBUTE_DIRECTORY, 0, 0, 0},
         false},
        {"another entry now at the name",
         {43, FILE_ATTRIBUTE_DIRECTORY, same.name, 0x1234},
         listed,
         false},
        {"a link now at the name",
         {42, FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_REPARSE_POINT, same.name, 0x1234},
         listed,
         false},
        {"a file now at the name", {42, FILE_ATTRIBUTE_NORMAL, same.name, 0x1234}, listed, false},
        {"an entry in another folder",
         {42, FILE_ATTRIBUTE_DIRECTORY, L"\\users\\me\\Temp\\other\\sub", 0x1234},
         listed,
         false},
    };
    for (const auto& row : rows)
        EXPECT_EQ(platform::win32::is_as_listed(row.seen, row.listed, parent), row.taken)
            << row.what;
}

TEST(EntryCheck, TheTopOfATreeIsListedThroughItsParentWithItsId) {
    ScratchFolder scratch;
    fs::create_directories(scratch / L"top");
    const auto parent = open_to_list(scratch.path());
    ASSERT_TRUE(parent);
    const auto place = platform::win32::place_of(parent.get());
    ASSERT_TRUE(place);
    bool missing = false;
    const auto listed = platform::win32::list_in(parent.get(), L"top", missing);
    ASSERT_TRUE(listed);
    const auto identity = platform::file_identity(scratch / L"top");
    ASSERT_TRUE(identity);
    EXPECT_EQ(listed->id, identity->index) << "the listing gave no id, or another one";
    EXPECT_EQ(place->volume, identity->volume);

    // Another real folder put at the name since the listing is not taken.
    fs::rename(scratch / L"top", scratch / L"moved");
    fs::create_directories(scratch / L"top");
    EXPECT_FALSE(platform::win32::open_listed(scratch / L"top", *listed, *place))
        << "a folder put at the name after the listing was taken for the one listed";
    // A listing with a name is made once per handle (Windows keeps the
    // first pattern): a fresh one.
    const auto fresh = open_to_list(scratch.path());
    const auto relisted = platform::win32::list_in(fresh.get(), L"top", missing);
    ASSERT_TRUE(relisted);
    EXPECT_TRUE(platform::win32::open_listed(scratch / L"top", *relisted, *place));

    // Nothing there, and names that a listing would take as patterns.
    const auto third = open_to_list(scratch.path());
    EXPECT_FALSE(platform::win32::list_in(third.get(), L"never-was", missing));
    EXPECT_TRUE(missing);
    for (const wchar_t* name : {L"t*", L"to?", L"a\\b", L""}) {
        const auto each = open_to_list(scratch.path());
        EXPECT_FALSE(platform::win32::list_in(each.get(), name, missing)) << fs::path(name);
        EXPECT_FALSE(missing) << fs::path(name);
    }
}
