// The WebView2 backend's pure part: the header text it hands the web view.
#include "shell/webview2/requests.h"

#include <gtest/gtest.h>

namespace {

using shell::webview2::header_text;

TEST(WebView2Requests, HeaderTextCarriesTypePolicyAndNoStore) {
    const shell::Response page{200, "text/html; charset=utf-8", "<html>", "default-src 'self'"};
    EXPECT_EQ(header_text(page), "Content-Type: text/html; charset=utf-8\r\n"
                                 "Cache-Control: no-store\r\n"
                                 "Content-Security-Policy: default-src 'self'");
    const shell::Response picture{200, "image/jpeg", "...", ""};
    EXPECT_EQ(header_text(picture), "Content-Type: image/jpeg\r\nCache-Control: no-store");
}

} // namespace
