/*
 * Parses the address again with GUri and launches the desktop's default handler for it. The scheme
 * rule is applied to what GUri read, and the handler gets the text GUri writes back rather than
 * the string passed in.
 */
#include "shell/address.h"
#include "shell/gtk/parts.h"

namespace shell {

std::expected<void, std::string> gtk_open_address(const std::string& address) {
    GError* error = nullptr;
    GUri* uri = g_uri_parse(address.c_str(), G_URI_FLAGS_NONE, &error);
    if (!uri) {
        g_clear_error(&error);
        return std::unexpected(not_opened(not_an_address));
    }
    // The scheme string belongs to the parsed address, so it is tested before the unref.
    const bool allowed = opener_scheme(g_uri_get_scheme(uri));
    gchar* text = g_uri_to_string(uri);
    g_uri_unref(uri);
    std::expected<void, std::string> outcome;
    if (!allowed) {
        outcome = std::unexpected(not_opened(scheme_not_opened));
    } else if (!g_app_info_launch_default_for_uri(text, nullptr, &error)) {
        outcome = std::unexpected(not_opened(error->message));
        g_clear_error(&error);
    }
    g_free(text);
    return outcome;
}

} // namespace shell
