// WebView2's loader links with mingw-w64 only as its DLL, and the program must
// stay one file (it relaunches itself by copying that file alone). So the DLL
// travels inside the program and is written, for each run, into a folder that
// this run has just created, under a name no one could have guessed in
// advance: a DLL planted earlier can never be the one that loads.
#include "platform/platform.h"
#include "shell/system_random.h"
#include "shell/webview2/held_file.h"
#include "shell/webview2/parts.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cwchar>
#include <iterator>
#include <span>
#include <vector>

extern "C" const unsigned char fendrake_webview2_loader[], fendrake_webview2_loader_end[];

namespace shell::webview2 {
namespace {

constexpr wchar_t folder_prefix[] = L"Fendrake-Setup-webview-";

std::optional<platform::Path> fresh_folder(const platform::Path& temp) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::array<unsigned char, 8> bytes{};
        if (!system_random(bytes))
            return std::nullopt;
        wchar_t name[64];
        std::swprintf(name, 64, L"%ls%lu-", folder_prefix, GetCurrentProcessId());
        std::wstring folder = name;
        for (unsigned char b : bytes) {
            std::swprintf(name, 64, L"%02x", b);
            folder += name;
        }
        const platform::Path path = temp / folder;
        if (CreateDirectoryW(path.c_str(), nullptr))
            return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return std::nullopt;
    }
    return std::nullopt;
}

// Folders that earlier runs left behind (the web view's browser processes
// outlive the program by a moment, so a run cannot remove its own): those
// whose process has ended go. A folder whose process id is in use, by that
// run or by another process that reuses the id, stays.
void remove_stale_folders(const platform::Path& temp) {
    WIN32_FIND_DATAW found;
    HANDLE search = FindFirstFileW((temp / (std::wstring(folder_prefix) + L"*")).c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return;
    do {
        if (!(found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) ||
            (found.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT))
            continue;
        wchar_t* end = nullptr;
        const unsigned long id =
            std::wcstoul(found.cFileName + std::size(folder_prefix) - 1, &end, 10);
        if (!end || *end != L'-' || id == GetCurrentProcessId())
            continue;
        if (HANDLE process = OpenProcess(SYNCHRONIZE, FALSE, DWORD(id))) {
            CloseHandle(process);
            continue;
        }
        if (GetLastError() == ERROR_INVALID_PARAMETER) // no process has this id
            platform::delete_tree(temp / found.cFileName);
    } while (FindNextFileW(search, &found));
    FindClose(search);
}

} // namespace

// The writing handle must be closed before the system's loader can open the
// file; what happens between the two opens is caught by reading it back.
HANDLE write_and_hold(const platform::Path& path, std::span<const unsigned char> bytes) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes.data(), DWORD(bytes.size()), &written, nullptr) &&
                    written == bytes.size();
    if (!CloseHandle(file) || !ok)
        return INVALID_HANDLE_VALUE;
    HANDLE held = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                              FILE_ATTRIBUTE_NORMAL | FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
    if (held == INVALID_HANDLE_VALUE)
        return INVALID_HANDLE_VALUE;
    std::vector<unsigned char> back(bytes.size() + 1);
    DWORD read = 0;
    if (!ReadFile(held, back.data(), DWORD(back.size()), &read, nullptr) || read != bytes.size() ||
        !std::equal(bytes.begin(), bytes.end(), back.begin())) {
        CloseHandle(held);
        return INVALID_HANDLE_VALUE;
    }
    return held;
}

void discard_loader(const Loader& loader) {
    if (loader.module)
        FreeLibrary(loader.module);
    platform::delete_tree(loader.folder);
}

std::expected<Loader, std::string> load_loader() {
    const auto temp = platform::temp_folder();
    if (!temp)
        return std::unexpected(std::string("there is no temporary folder for the web view"));
    remove_stale_folders(*temp);
    const auto folder = fresh_folder(*temp);
    if (!folder)
        return std::unexpected(std::string("no folder of its own could be made for the web view"));
    const auto dll = *folder / L"WebView2Loader.dll";
    Loader loader{*folder};
    const HANDLE held =
        write_and_hold(dll, {fendrake_webview2_loader,
                             std::size_t(fendrake_webview2_loader_end - fendrake_webview2_loader)});
    if (held == INVALID_HANDLE_VALUE) {
        discard_loader(loader);
        return std::unexpected(std::string("the web view's loader could not be written"));
    }
    loader.module = LoadLibraryExW(dll.c_str(), nullptr,
                                   LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    CloseHandle(held);
    if (!loader.module) {
        discard_loader(loader);
        return std::unexpected(std::string("the web view's loader could not be loaded"));
    }
    HMODULE module = loader.module;
    loader.available_version =
        reinterpret_cast<decltype(loader.available_version)>(reinterpret_cast<void*>(
            GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
    loader.create_environment =
        reinterpret_cast<decltype(loader.create_environment)>(reinterpret_cast<void*>(
            GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!loader.available_version || !loader.create_environment) {
        discard_loader(loader);
        return std::unexpected(std::string("the web view's loader lacks its functions"));
    }
    return loader;
}

} // namespace shell::webview2
