// The WebView2 backend's pieces, beside webview.cpp.
#pragma once

#include <windows.h>

#include "WebView2.h"

#include "platform/path.h"
#include <expected>
#include <string>

namespace shell::webview2 {

// The WebView2 loader, carried inside the program and loaded from a folder
// this run has just made for itself in the temporary folder.
struct Loader {
    platform::Path folder; // fresh; the web view's data goes here too
    HMODULE module = nullptr;
    decltype(&GetAvailableCoreWebView2BrowserVersionString) available_version = nullptr;
    decltype(&CreateCoreWebView2EnvironmentWithOptions) create_environment = nullptr;
};
std::expected<Loader, std::string> load_loader();
// Unloads the loader and removes its folder, when the web view never started.
void discard_loader(const Loader& loader);

// The missing-runtime task dialog; returns when the user has dismissed it.
void show_missing_runtime_dialog();

// Hands a checked address to the system's default handler.
std::expected<void, std::string> open_address(const std::string& address);

// Makes the message-only window through which work dispatched from any
// thread reaches the window's thread.
bool create_dispatch_window();

} // namespace shell::webview2
