// What only the Win32 half has: share modes, 8.3 names and device paths.
// The contract both halves keep is in platform_contract_test.cpp.
#include "platform/platform.h"
#include "support/fs_path.h"
#include "unit/contract/fixture.h"
#include "unit/win32/win32_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <windows.h>

namespace {

using fixtures::ScratchFolder;
namespace fs = std::filesystem;

using contract::bytes_of;

} // namespace

// A file symbolic link at the name takes the same path as the junction above
// (removed as a link, with DeleteFileW in place of RemoveDirectoryW, and a
// handle that is still a reparse point refused), but no test here can make
// one: under Wine 8 CreateSymbolicLinkW reports success and makes nothing,
// setting a reparse point is not supported, and a Unix symbolic link to a
// file is shown as the plain file it points to, so that no Win32 call can
// tell it from its target. Only a real Windows machine shows this case.

TEST(Win32Files, DeleteTreeRefusesRootsAndDevicePathRoots) {
    // Nothing is there: a walk up from the root's empty last component
    // would name something, a refusal names nothing.
    for (const wchar_t* root :
         {L"\\\\?\\GLOBALROOT\\Device\\NoSuchVolume\\", L"\\\\?\\GLOBALROOT\\Device\\NoSuchVolume"})
        EXPECT_FALSE(platform::delete_tree(fs::path(root))) << fs::path(root);
}

TEST(Win32Files, AtomicWriteFallsBackToInPlaceWhenTheRenameIsRefused) {
    ScratchFolder scratch;
    const fs::path name = scratch / L"result.txt";
    EXPECT_TRUE(platform::write_file_atomically(name, "first"));
    EXPECT_TRUE(platform::write_file_atomically(name, "second, longer"));
    EXPECT_EQ(contract::get(name), "second, longer");

    // Open for reading and writing but not for deleting: a rename over it
    // fails, writing into it does not.
    const HANDLE held = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_TRUE(platform::write_file_atomically(name, "third"));
    CloseHandle(held);
    EXPECT_EQ(contract::get(name), "third");
    // No temporary sibling is left behind.
    std::size_t entries = 0;
    for ([[maybe_unused]] const auto& entry : fs::directory_iterator(scratch.path()))
        ++entries;
    EXPECT_EQ(entries, 1u);
}

TEST(Win32Files, IdentityIsTheSameHoweverThePathIsSpelled) {
    ScratchFolder scratch;
    fs::create_directories(scratch / L"Programs" / L"FendrakeTweaksFolder");
    const fs::path folder = scratch / L"Programs" / L"FendrakeTweaksFolder";
    const auto identity = platform::file_identity(folder);
    ASSERT_TRUE(identity);

    std::wstring upper = folder.native();
    for (wchar_t& c : upper)
        c = towupper(c);
    const fs::path spellings[] = {
        fs::path(upper),
        scratch / L"Programs" / L".." / L"Programs" / L"FendrakeTweaksFolder",
        fs::path(folder.native() + L"\\"),
    };
    for (const fs::path& spelling : spellings)
        EXPECT_EQ(platform::file_identity(spelling), identity) << spelling;

    wchar_t short_name[MAX_PATH];
    const DWORD n = GetShortPathNameW(folder.c_str(), short_name, MAX_PATH);
    if (n > 0 && n < MAX_PATH && fs::path(short_name) != folder)
        EXPECT_EQ(platform::file_identity(fs::path(short_name)), identity) << fs::path(short_name);
    else
        std::cout << "note: no 8.3 name for the folder here, that spelling is not checked\n";

    ASSERT_NE(fixtures::make_junction(scratch / L"link", folder), fixtures::Link::none);
    EXPECT_EQ(platform::file_identity(scratch / L"link"), identity);

    // The final path resolves links and "..", and is an ordinary DOS path.
    const auto final_folder = platform::final_path(folder);
    ASSERT_TRUE(final_folder);
    EXPECT_FALSE(final_folder->native().starts_with(L"\\\\?\\"))
        << platform::path_text(*final_folder);
    EXPECT_EQ(platform::file_identity(*final_folder), identity);
    EXPECT_EQ(platform::final_path(scratch / L"link"), final_folder);
    EXPECT_EQ(
        platform::final_path(scratch / L"Programs" / L".." / L"Programs" / L"FendrakeTweaksFolder"),
        final_folder);
    EXPECT_FALSE(platform::final_path(scratch / L"missing"));
    EXPECT_NE(platform::file_identity(scratch / L"Programs"), identity);
    EXPECT_FALSE(platform::file_identity(scratch / L"missing"));
}

TEST(Win32Identity, EnvironmentAndTemporaryFolder) {
    SetEnvironmentVariableW(L"FENDRAKE_TEST_VALUE", L"C:\\caf\u00e9\\\u2019");
    EXPECT_EQ(platform::env_path("FENDRAKE_TEST_VALUE"), fs::path(L"C:\\caf\u00e9\\\u2019"));
    EXPECT_EQ(platform::path_text(*platform::env_path("FENDRAKE_TEST_VALUE")),
              "C:\\caf\xC3\xA9\\\xE2\x80\x99");
    const wchar_t lone_surrogate[] = {L'C', L':', 0xD800, 0};
    SetEnvironmentVariableW(L"FENDRAKE_TEST_VALUE", lone_surrogate);
    EXPECT_FALSE(platform::env_path("FENDRAKE_TEST_VALUE"));
    EXPECT_EQ(platform::path_text(fs::path(lone_surrogate)), "C:\xEF\xBF\xBD");
    SetEnvironmentVariableW(L"FENDRAKE_TEST_VALUE", nullptr);
    EXPECT_FALSE(platform::env_path("FENDRAKE_TEST_VALUE"));
    // A value longer than the first buffer.
    const std::wstring long_value(3000, L'x');
    SetEnvironmentVariableW(L"FENDRAKE_TEST_VALUE", long_value.c_str());
    EXPECT_EQ(platform::env_path("FENDRAKE_TEST_VALUE"), fs::path(long_value));
    SetEnvironmentVariableW(L"FENDRAKE_TEST_VALUE", nullptr);

    const auto temp = platform::temp_folder();
    ASSERT_TRUE(temp);
    EXPECT_TRUE(fs_path(*temp).is_absolute());
    EXPECT_NE(temp->native().back(), L'\\');
    EXPECT_TRUE(fs::is_directory(fs_path(*temp)));

    const auto own = platform::own_executable_path();
    ASSERT_TRUE(own);
    EXPECT_EQ(own->file_name(), fs::path(L"unit_tests.exe"));
    EXPECT_EQ(platform::text_path("C:\\caf\xC3\xA9"), fs::path(L"C:\\caf\u00e9"));
}

// The system takes TMP, then TEMP, then USERPROFILE; a relative value there
// would give a folder under the current one, and is refused.
TEST(Win32Files, ARelativeTemporaryFolderIsRefused) {
    struct Saved {
        const wchar_t* name;
        std::wstring value;
        bool set;
    };
    std::vector<Saved> saved;
    for (const wchar_t* name : {L"TMP", L"TEMP", L"USERPROFILE"}) {
        wchar_t value[32768];
        const DWORD n = GetEnvironmentVariableW(name, value, 32768);
        saved.push_back({name, std::wstring(value, n), n != 0});
    }
    const struct {
        const wchar_t* tmp;
        const wchar_t* temp;
        bool found;
    } cases[] = {
        {L"Temp", L"C:\\Temp", false}, // TMP comes first, even relative
        {nullptr, L"Temp", false},     {nullptr, L"C:Temp", false},
        {nullptr, L"\\Temp", false},   {L"C:\\users", L"Temp", true},
    };
    for (const auto& c : cases) {
        SetEnvironmentVariableW(L"TMP", c.tmp);
        SetEnvironmentVariableW(L"TEMP", c.temp);
        EXPECT_EQ(platform::temp_folder().has_value(), c.found)
            << "TMP=" << fs::path(c.tmp ? c.tmp : L"(unset)") << " TEMP=" << fs::path(c.temp);
    }
    SetEnvironmentVariableW(L"TMP", nullptr);
    SetEnvironmentVariableW(L"TEMP", nullptr);
    SetEnvironmentVariableW(L"USERPROFILE", L"Profile");
    EXPECT_FALSE(platform::temp_folder()) << "from a relative USERPROFILE";
    for (const Saved& s : saved)
        SetEnvironmentVariableW(s.name, s.set ? s.value.c_str() : nullptr);
    EXPECT_TRUE(platform::temp_folder());
}

// A reader that holds the result file without sharing deletion makes the
// atomic write fall back to writing in place; a hard link there is refused
// rather than written through, and the write reports that it failed.
TEST(Win32Files, AnAtomicWriteNeverRewritesAHardLinkInPlace) {
    ScratchFolder scratch;
    const fs::path document = scratch / L"document.txt";
    contract::put(document, "the user's own words");
    const fs::path name = scratch / L"result.txt";
    fs::create_hard_link(document, name);
    const HANDLE held = CreateFileW(name.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(platform::write_file_atomically(name, "ok C:\\x"));
    CloseHandle(held);
    EXPECT_EQ(contract::get(document), "the user's own words");
}
