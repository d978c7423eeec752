// The WebKitGTK backend's pieces, beside window.cpp.
#pragma once

#include <webkit2/webkit2.h>

#include <expected>
#include <string>

namespace shell {

// Answers a request on the page's scheme from the asset table.
void gtk_serve_request(WebKitURISchemeRequest* request, gpointer);

// Parses the address with GUri, applies the opener's scheme rule to what it
// parsed, and hands it to the desktop's default handler.
std::expected<void, std::string> gtk_open_address(const std::string& address);

// The page's background colour behind the web view, and the icon from icons/.
void gtk_set_window_background(GtkWidget* window);
void gtk_set_window_icon(GtkWindow* window);

// Picks WebKit's CPU rendering where the machine has no GPU (rendering.cpp);
// called before GTK starts.
void gtk_choose_rendering();

} // namespace shell
