// The loader DLL as the program writes it: held against writing, deletion and
// renaming from its writing until it is loaded, and never an earlier file.
#include "platform/platform.h"
#include "platform/win32/held_file.h"
#include "shell/webview2/carried_loader.h"
#include "unit/win32/win32_fixtures.h"

#include <gtest/gtest.h>

#include <thread>

namespace {

using platform::win32::write_and_hold;

std::string loader_bytes() {
    auto bytes = shell::webview2::unpack_loader();
    return bytes ? *bytes : std::string();
}

TEST(HeldFile, CannotBeChangedReplacedOrRenamedUntilReleasedButLoads) {
    fixtures::ScratchFolder folder;
    const auto dll = folder.path() / L"WebView2Loader.dll";
    const std::string bytes = loader_bytes();
    ASSERT_FALSE(bytes.empty());
    auto held = write_and_hold(dll, std::as_bytes(std::span(bytes)));
    ASSERT_TRUE(held);

    HANDLE writer = CreateFileW(dll.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing while held";
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(dll.c_str())) << "deleted while held";
    EXPECT_FALSE(MoveFileExW(dll.c_str(), (folder.path() / L"moved.dll").c_str(), 0))
        << "renamed while held";

    HMODULE loaded = LoadLibraryExW(
        dll.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_NE(loaded, nullptr) << "the held file does not load";
    held.reset();
    if (loaded)
        FreeLibrary(loaded);
    EXPECT_TRUE(DeleteFileW(dll.c_str())) << "still held after release";
}

TEST(HeldFile, AFileAlreadyThereIsNeverTakenOver) {
    fixtures::ScratchFolder folder;
    const auto dll = folder.path() / L"WebView2Loader.dll";
    HANDLE planted = CreateFileW(dll.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(planted, INVALID_HANDLE_VALUE);
    CloseHandle(planted);
    const std::string bytes = loader_bytes();
    EXPECT_FALSE(write_and_hold(dll, std::as_bytes(std::span(bytes))));
}

// The package as the program writes it: from its writing until its start
// nobody may write, rename or delete it, and a holder that shares nothing
// for a moment is waited for.
TEST(HeldFile, APackageIsHeldUntilReleasedAndAMomentaryHolderIsWaitedFor) {
    fixtures::ScratchFolder folder;
    const auto package = folder.path() / L"package.exe";
    const std::string bytes(1'000'000, 'p');
    {
        auto held = platform::write_held(package, std::as_bytes(std::span(bytes)));
        ASSERT_TRUE(held);
        HANDLE writer = CreateFileW(package.c_str(), GENERIC_WRITE,
                                    FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing while held";
        if (writer != INVALID_HANDLE_VALUE)
            CloseHandle(writer);
        EXPECT_FALSE(DeleteFileW(package.c_str())) << "deleted while held";
        EXPECT_FALSE(MoveFileExW(package.c_str(), (folder.path() / L"moved.exe").c_str(), 0))
            << "renamed while held";
        HANDLE reader = CreateFileW(package.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
        EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "cannot be read while held";
        if (reader != INVALID_HANDLE_VALUE)
            CloseHandle(reader);
    }

    // Another program holds the old file, sharing nothing, for half a second.
    HANDLE holder =
        CreateFileW(package.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(holder, INVALID_HANDLE_VALUE);
    std::thread release([holder] {
        Sleep(500);
        CloseHandle(holder);
    });
    const ULONGLONG start = GetTickCount64();
    auto again = platform::write_held(package, std::as_bytes(std::span(bytes)));
    const ULONGLONG took = GetTickCount64() - start;
    release.join();
    EXPECT_TRUE(again) << "gave up on a holder of half a second after " << took << " ms";
    EXPECT_GE(took, 400u);
}

} // namespace
