// A temporary folder that the system names but that is gone (a cleaned-up
// %TEMP%, a Remote Desktop session's folder): made again when only its last
// level is missing and the folder above is this user's own, else left.
// Wine takes a file's owner from its Unix owner, which a Windows program
// cannot change: the Wine case temp_folder_missing has the folder above
// given to another user.
#include "platform/platform.h"
#include "unit/win32/win32_fixtures.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <windows.h>

namespace {

using fixtures::ScratchFolder;
namespace fs = std::filesystem;

// TMP, the first variable the system takes the folder from, for one scope.
class ScopedTmp {
  public:
    explicit ScopedTmp(const fs::path& value) {
        wchar_t old[32768];
        const DWORD n = GetEnvironmentVariableW(L"TMP", old, 32768);
        if (n != 0 && n < 32768)
            old_ = std::wstring(old, n);
        SetEnvironmentVariableW(L"TMP", value.c_str());
    }
    ~ScopedTmp() { SetEnvironmentVariableW(L"TMP", old_ ? old_->c_str() : nullptr); }
    ScopedTmp(const ScopedTmp&) = delete;
    ScopedTmp& operator=(const ScopedTmp&) = delete;

  private:
    std::optional<std::wstring> old_;
};

} // namespace

TEST(Win32TempFolder, OnlyAMissingLastLevelInThisUsersFolderIsMade) {
    ScratchFolder scratch;
    {
        const fs::path temp = scratch / L"Temp";
        const ScopedTmp tmp(temp);
        EXPECT_EQ(platform::temp_folder(), platform::Path(temp));
        EXPECT_TRUE(fs::is_directory(temp)) << "the missing temporary folder was not made";
    }
    {
        // Two levels gone: the folder is given as the system names it, made
        // by nobody.
        const fs::path temp = scratch / L"gone" / L"Temp";
        const ScopedTmp tmp(temp);
        EXPECT_EQ(platform::temp_folder(), platform::Path(temp));
        EXPECT_FALSE(fs::exists(scratch / L"gone")) << "a missing parent was made";
    }
    {
        // A file in the folder's place stays a file.
        const fs::path temp = scratch / L"File";
        HANDLE file = CreateFileW(temp.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
        ASSERT_NE(file, INVALID_HANDLE_VALUE);
        CloseHandle(file);
        const ScopedTmp tmp(temp);
        EXPECT_TRUE(platform::temp_folder());
        EXPECT_TRUE(fs::is_regular_file(temp)) << "the file in the folder's place was touched";
    }
}
