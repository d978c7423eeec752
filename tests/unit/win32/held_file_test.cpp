// Program files as the program writes them (the package, the relaunch copy,
// the web view's loader DLL): held against writing, deletion and renaming
// from their writing until they are started or loaded, never left for a
// moment to a holder that shares nothing, and a holder at their name waited
// for as long as a scanner takes.
#include "platform/platform.h"
#include "shell/webview2/carried_loader.h"
#include "unit/win32/win32_fixtures.h"

#include <gtest/gtest.h>

#include <atomic>
#include <future>
#include <thread>
#include <vector>

namespace {

// A failed unpack becomes an empty string, so a test that depends on real DLL bytes has to check
// for that first.
std::string loader_bytes() {
    auto bytes = shell::webview2::unpack_loader();
    return bytes ? *bytes : std::string();
}

namespace fs = std::filesystem;
using contract::bytes_of;

// What others may do with a file held by this process: read it, but not
// write, delete or rename it.
void expect_held(const fs::path& file, const fs::path& folder) {
    HANDLE writer = CreateFileW(file.c_str(), GENERIC_WRITE,
                                FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                OPEN_EXISTING, 0, nullptr);
    EXPECT_EQ(writer, INVALID_HANDLE_VALUE) << "opened for writing while held";
    if (writer != INVALID_HANDLE_VALUE)
        CloseHandle(writer);
    EXPECT_FALSE(DeleteFileW(file.c_str())) << "deleted while held";
    EXPECT_FALSE(MoveFileExW(file.c_str(), (folder / L"moved").c_str(), 0)) << "renamed while held";
    HANDLE reader = CreateFileW(file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                0, nullptr);
    EXPECT_NE(reader, INVALID_HANDLE_VALUE) << "cannot be read while held";
    if (reader != INVALID_HANDLE_VALUE)
        CloseHandle(reader);
}

TEST(HeldFile, TheLoaderIsHeldUntilReleasedAndLoads) {
    fixtures::ScratchFolder folder;
    const auto dll = folder.path() / L"WebView2Loader.dll";
    const std::string bytes = loader_bytes();
    ASSERT_FALSE(bytes.empty());
    auto held = platform::write_held(dll, bytes_of(bytes));
    ASSERT_TRUE(held);
    expect_held(dll, folder.path());
    HMODULE loaded = LoadLibraryExW(
        dll.c_str(), nullptr, LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    EXPECT_NE(loaded, nullptr) << "the held file does not load";
    held.reset();
    if (loaded)
        FreeLibrary(loaded);
    EXPECT_TRUE(platform::delete_file(dll)) << "still held after release";
}

TEST(HeldFile, APackageAndACopyAreHeldUntilReleased) {
    fixtures::ScratchFolder folder;
    const auto package = folder.path() / L"package.exe";
    const std::string bytes(1'000'000, 'p');
    {
        auto held = platform::write_held(package, bytes_of(bytes));
        ASSERT_TRUE(held);
        expect_held(package, folder.path());
    }
    const auto copy = folder.path() / L"copy.exe";
    auto held = platform::copy_held(package, copy);
    ASSERT_TRUE(held);
    expect_held(copy, folder.path());
}

// A reader that opens every new file without sharing the moment it can, as
// a scanner does, never gets one of them while this process holds it: there
// is no moment between the writing and the hold. Once released it can.
TEST(HeldFile, AReaderThatSharesNothingNeverGetsInBeforeTheRelease) {
    fixtures::ScratchFolder folder;
    const std::string bytes(1'000'000, 'q');
    for (int round = 0; round < 20; ++round) {
        const auto file = folder.path() / (L"package-" + std::to_wstring(round) + L".exe");
        std::atomic<bool> held_by_us{true}, stop{false};
        std::atomic<int> got_in_while_held{0}, got_in{0};
        std::thread scanner([&] {
            while (!stop) {
                HANDLE h =
                    CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
                if (h == INVALID_HANDLE_VALUE)
                    continue;
                ++got_in;
                if (held_by_us)
                    ++got_in_while_held;
                CloseHandle(h);
            }
        });
        {
            auto held = round % 2 == 0
                            ? platform::write_held(file, bytes_of(bytes))
                            : platform::copy_held(folder.path() / L"package-0.exe", file);
            EXPECT_TRUE(held) << "round " << round;
            held_by_us = false;
        }
        const ULONGLONG until = GetTickCount64() + 10000;
        while (got_in == 0 && GetTickCount64() < until)
            Sleep(1);
        stop = true;
        scanner.join();
        EXPECT_EQ(got_in_while_held, 0) << "round " << round << ": a reader sharing nothing got "
                                        << "the file while it was held";
        EXPECT_GT(got_in, 0) << "round " << round << ": the reader never got the released file";
    }
}

// Holders of the old file at the name, sharing nothing, for 0.3, 2.5 and 10 s
// are waited for; one that never lets go fails the write after the patience
// is spent, the old file left as it was.
TEST(HeldFile, AHolderAtTheNameIsWaitedForAsLongAsAScannerTakes) {
    fixtures::ScratchFolder folder;
    const struct {
        DWORD hold_ms;
        bool written;
    } cases[] = {{300, true}, {2500, true}, {10000, true}, {16000, false}};
    const std::string bytes(1'000'000, 'r');
    std::vector<std::future<void>> runs;
    for (const auto& c : cases) {
        const auto file = folder.path() / (L"held-" + std::to_wstring(c.hold_ms) + L".exe");
        contract::put(file, "old");
        HANDLE holder =
            CreateFileW(file.c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
        ASSERT_NE(holder, INVALID_HANDLE_VALUE);
        runs.push_back(std::async(std::launch::async, [file, holder, c, &bytes] {
            std::thread release([holder, c] {
                Sleep(c.hold_ms);
                CloseHandle(holder);
            });
            const ULONGLONG start = GetTickCount64();
            const bool written = platform::write_held(file, bytes_of(bytes)).has_value();
            const ULONGLONG took = GetTickCount64() - start;
            release.join();
            EXPECT_EQ(written, c.written)
                << "a holder of " << c.hold_ms << " ms, after " << took << " ms";
            if (c.written)
                EXPECT_GE(took + 100, c.hold_ms) << "written while held";
            else {
                EXPECT_GE(took + 100, ULONGLONG(platform::holder_patience.count()))
                    << "gave up early";
                EXPECT_EQ(contract::get(file), "old");
            }
        }));
    }
    for (auto& run : runs)
        run.get();
}

} // namespace
