// The WebView2 backend's pure part: which requests and senders belong to the
// page's origin, which asset a request names, and the header text.
#include "shell/webview2/requests.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using shell::webview2::asset_path;
using shell::webview2::header_text;
using shell::webview2::is_own_address;

TEST(WebView2Requests, MapsOwnOriginToTablePaths) {
    const struct {
        const char* address;
        bool own;
        std::optional<std::string> path;
    } cases[] = {
        {"https://fendrake.example/index.html", true, "/index.html"},
        {"https://fendrake.example/app.jpg?v=2#top", true, "/app.jpg"},
        {"HTTPS://Fendrake.Example/logo.png", true, "/logo.png"}, // scheme and host ignore case
        {"https://fendrake.example/Logo.png", true, "/Logo.png"}, // the path does not
        {"https://fendrake.example", true, "/"},
        {"https://fendrake.example?x", true, "/"},
        // Not the origin: another host, a longer host, a port, user info, http.
        {"https://fendrake.example.com/index.html", false, std::nullopt},
        {"https://fendrake.examples/index.html", false, std::nullopt},
        {"https://fendrake.example:444/index.html", false, std::nullopt},
        {"https://evil@fendrake.example/index.html", false, std::nullopt},
        {"http://fendrake.example/index.html", false, std::nullopt},
        {"fendrake://app/index.html", false, std::nullopt},
        {"", false, std::nullopt},
        // On the origin, but paths that a web view might read another way
        // name nothing.
        {"https://fendrake.example/%69ndex.html", true, std::nullopt},
        {"https://fendrake.example/../index.html", true, std::nullopt},
        {"https://fendrake.example/./index.html", true, std::nullopt},
        {"https://fendrake.example/a\\index.html", true, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(asset_path(c.address), c.path) << c.address;
        EXPECT_EQ(is_own_address(c.address), c.own) << c.address;
    }
}

TEST(WebView2Requests, HeaderTextCarriesTypePolicyAndNoStore) {
    const shell::Response page{200, "text/html; charset=utf-8", "<html>", "default-src 'self'"};
    EXPECT_EQ(header_text(page), "Content-Type: text/html; charset=utf-8\r\n"
                                 "Cache-Control: no-store\r\n"
                                 "Content-Security-Policy: default-src 'self'");
    const shell::Response picture{200, "image/jpeg", "...", ""};
    EXPECT_EQ(header_text(picture), "Content-Type: image/jpeg\r\nCache-Control: no-store");
}

TEST(WebView2Requests, ReasonPhrases) {
    EXPECT_EQ(shell::webview2::reason_phrase(200), "OK");
    EXPECT_EQ(shell::webview2::reason_phrase(404), "Not Found");
    EXPECT_EQ(shell::webview2::reason_phrase(500), "Internal Server Error");
}

} // namespace
