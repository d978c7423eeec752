// The link-time seam: the test build's own load_loader and discard_loader,
// which lead to the runtime double instead of the carried loader DLL. Linked
// ahead of the shell library, so the program's loader is never pulled in.
#include "runtime_double.h"
#include "shell/webview2/parts.h"

namespace shell::webview2 {

std::expected<Loader, std::string> load_loader() {
    Loader loader;
    wchar_t temp[MAX_PATH + 1];
    GetTempPathW(MAX_PATH + 1, temp);
    loader.folder = platform::Path(temp) / L"runtime-double";
    loader.available_version = reinterpret_cast<decltype(loader.available_version)>(
        runtime_double::available_version_function());
    loader.create_environment = reinterpret_cast<decltype(loader.create_environment)>(
        runtime_double::create_environment_function());
    return loader;
}

void discard_loader(const Loader&) {
    runtime_double::loader_discarded();
}

} // namespace shell::webview2
