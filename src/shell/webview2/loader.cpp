// WebView2's loader links with mingw-w64 only as its DLL, and the program must
// stay one file (it relaunches itself by copying that file alone). So the DLL
// travels inside the program, Brotli-compressed, and is unpacked and written,
// for each run, into a folder that this run has just created, under a name no
// one could have guessed in advance: a DLL planted earlier can never be the
// one that loads.
#include "names/product_names.h"
#include "platform/platform.h"
#include "platform/win32/held_file.h"
#include "shell/webview2/carried_loader.h"
#include "shell/webview2/parts.h"

#include <span>

namespace shell::webview2 {
namespace {

// The prefix, this process's id (by which a later run's sweep knows whether
// the folder's run has ended), "-" and 16 random hex digits.
constexpr platform::ProcessFolderName folder_name{names::webview_folder_prefix, 16};

} // namespace

void discard_loader(const Loader& loader) {
    if (loader.module)
        FreeLibrary(loader.module);
    platform::delete_tree(loader.folder);
}

std::expected<Loader, std::string> load_loader() {
    const auto temp = platform::temp_folder();
    if (!temp)
        return std::unexpected(std::string("there is no temporary folder for the web view"));
    // Earlier runs' folders: the web view's browser processes outlive the
    // program by a moment, so a run cannot remove its own.
    platform::remove_folders_of_ended_processes(*temp, folder_name);
    const auto bytes = unpack_loader();
    if (!bytes)
        return std::unexpected(std::string("the web view's loader could not be unpacked"));
    const auto folder = platform::create_process_folder(*temp, folder_name);
    if (!folder)
        return std::unexpected(std::string("no folder of its own could be made for the web view"));
    const auto dll = *folder / L"WebView2Loader.dll";
    Loader loader{*folder};
    // Held from its writing until it is loaded, so that what loads is what
    // was written; a scanner reading it meanwhile is waited for.
    auto held = platform::write_held(dll, std::as_bytes(std::span(*bytes)));
    if (!held) {
        discard_loader(loader);
        return std::unexpected(std::string("the web view's loader could not be written"));
    }
    // The loader imports system DLLs only: nothing is looked for beside it.
    loader.module = platform::win32::patiently(
        [&] { return LoadLibraryExW(dll.c_str(), nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32); });
    held.reset();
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
