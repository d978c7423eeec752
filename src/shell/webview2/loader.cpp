// WebView2's loader links with mingw-w64 only as its DLL, and the program must
// stay one file (it relaunches itself by copying that file alone). So the DLL
// travels inside the program and is written, for each run, into a folder that
// this run has just created, under a name no one could have guessed in
// advance: a DLL planted earlier can never be the one that loads.
#include "platform/platform.h"
#include "shell/system_random.h"
#include "shell/webview2/parts.h"

#include <array>
#include <cstdio>

extern "C" const unsigned char fendrake_webview2_loader[], fendrake_webview2_loader_end[];

namespace shell::webview2 {
namespace {

std::optional<std::filesystem::path> fresh_folder(const std::filesystem::path& temp) {
    for (int attempt = 0; attempt < 8; ++attempt) {
        std::array<unsigned char, 8> bytes{};
        if (!system_random(bytes))
            return std::nullopt;
        wchar_t name[64];
        std::swprintf(name, 64, L"Fendrake-Setup-webview-%lu-", GetCurrentProcessId());
        std::wstring folder = name;
        for (unsigned char b : bytes) {
            std::swprintf(name, 64, L"%02x", b);
            folder += name;
        }
        const std::filesystem::path path = temp / folder;
        if (CreateDirectoryW(path.c_str(), nullptr))
            return path;
        if (GetLastError() != ERROR_ALREADY_EXISTS)
            return std::nullopt;
    }
    return std::nullopt;
}

bool write_new_file(const std::filesystem::path& path, const unsigned char* bytes, std::size_t size) {
    HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                              FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return false;
    DWORD written = 0;
    const bool ok = WriteFile(file, bytes, DWORD(size), &written, nullptr) && written == size;
    return CloseHandle(file) && ok;
}

} // namespace

std::expected<Loader, std::string> load_loader() {
    const auto temp = platform::temp_folder();
    if (!temp)
        return std::unexpected(std::string("there is no temporary folder for the web view"));
    const auto folder = fresh_folder(*temp);
    if (!folder)
        return std::unexpected(std::string("no folder of its own could be made for the web view"));
    const auto dll = *folder / L"WebView2Loader.dll";
    if (!write_new_file(dll, fendrake_webview2_loader,
                        std::size_t(fendrake_webview2_loader_end - fendrake_webview2_loader)))
        return std::unexpected(std::string("the web view's loader could not be written"));
    HMODULE module = LoadLibraryExW(dll.c_str(), nullptr,
                                    LOAD_LIBRARY_SEARCH_DLL_LOAD_DIR | LOAD_LIBRARY_SEARCH_SYSTEM32);
    if (!module)
        return std::unexpected(std::string("the web view's loader could not be loaded"));
    Loader loader{*folder};
    loader.available_version = reinterpret_cast<decltype(loader.available_version)>(
        reinterpret_cast<void*>(GetProcAddress(module, "GetAvailableCoreWebView2BrowserVersionString")));
    loader.create_environment = reinterpret_cast<decltype(loader.create_environment)>(
        reinterpret_cast<void*>(GetProcAddress(module, "CreateCoreWebView2EnvironmentWithOptions")));
    if (!loader.available_version || !loader.create_environment)
        return std::unexpected(std::string("the web view's loader lacks its functions"));
    return loader;
}

} // namespace shell::webview2
