// The page's origin as each backend spells it, which addresses are on it,
// which asset a request names, and the answer a request gets.
#include "shell/origin.h"
#include "shell/response_headers.h"
#include "shell/serve.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace {

using shell::asset_path;
using shell::is_own_address;

// Neither spelling ends in a slash, so an address is made by appending a path that starts with
// one.
TEST(ShellOrigin, EachBackendSpellsTheSameSite) {
    EXPECT_EQ(shell::own_scheme_origin(), "fendrake://app");
    EXPECT_EQ(shell::virtual_host_origin(), "https://fendrake.example");
}

// Two questions are asked of each address: whether it is on the origin, and which path it names
// there. The last group of rows shows that they are separate, since those addresses are on the
// origin and yet name no path.
TEST(ShellOrigin, MapsOwnAddressesToTablePaths) {
    const std::string https = shell::virtual_host_origin();
    const std::string own = shell::own_scheme_origin();
    // A path ends at the first ? or #, so /app.jpg?v=2#top gives /app.jpg, and an address with
    // nothing after the host gives /. The host has to end where the origin does:
    // fendrake.example.com and fendrake.examples both begin with the right text and are still
    // other sites. Percent escapes are not decoded, dot segments are not resolved and backslashes
    // are not turned into slashes; such an address gets no path at all.
    const struct {
        const std::string& origin;
        const char* address;
        bool own;
        std::optional<std::string> path;
    } cases[] = {
        {https, "https://fendrake.example/index.html", true, "/index.html"},
        {https, "https://fendrake.example/app.jpg?v=2#top", true, "/app.jpg"},
        {https, "HTTPS://Fendrake.Example/logo.png", true, "/logo.png"}, // scheme, host: any case
        {https, "https://fendrake.example/Logo.png", true, "/Logo.png"}, // the path keeps its case
        {https, "https://fendrake.example", true, "/"},
        {https, "https://fendrake.example?x", true, "/"},
        {own, "fendrake://app/index.html", true, "/index.html"},
        {own, "FENDRAKE://App/index.html#x", true, "/index.html"},
        // Not the origin: another host, a longer host, a port, user info,
        // another scheme, the other backend's spelling.
        {https, "https://fendrake.example.com/index.html", false, std::nullopt},
        {https, "https://fendrake.examples/index.html", false, std::nullopt},
        {https, "https://fendrake.example:444/index.html", false, std::nullopt},
        {https, "https://evil@fendrake.example/index.html", false, std::nullopt},
        {https, "http://fendrake.example/index.html", false, std::nullopt},
        {https, "fendrake://app/index.html", false, std::nullopt},
        {https, "", false, std::nullopt},
        {own, "fendrake://apps/index.html", false, std::nullopt},
        {own, "fendrake://app.evil/index.html", false, std::nullopt},
        {own, "fendrake://evil@app/index.html", false, std::nullopt},
        {own, "fendrake://app:1/index.html", false, std::nullopt},
        {own, "https://fendrake.example/index.html", false, std::nullopt},
        // On the origin, but paths that a web view might read another way
        // name nothing.
        {https, "https://fendrake.example/%69ndex.html", true, std::nullopt},
        {https, "https://fendrake.example/../index.html", true, std::nullopt},
        {https, "https://fendrake.example/./index.html", true, std::nullopt},
        {https, "https://fendrake.example/a\\index.html", true, std::nullopt},
        {own, "fendrake://app/a/../index.html", true, std::nullopt},
        {own, "fendrake://app/%2e%2e/index.html", true, std::nullopt},
    };
    for (const auto& c : cases) {
        // Every row that is off the origin also expects no path, so a caller that asks only for
        // the path gets nothing for a foreign address.
        EXPECT_EQ(asset_path(c.origin, c.address), c.path) << c.origin << " " << c.address;
        EXPECT_EQ(is_own_address(c.origin, c.address), c.own) << c.origin << " " << c.address;
    }
}

// The three failing addresses fail for different reasons: a plain name with no asset, an escaped
// spelling of a page that does exist, and another site. They all get the same status and body, so
// the answer does not tell which it was.
TEST(ShellOrigin, AnswersTheOriginsAssetsAndA404ForAnythingElse) {
    const std::string origin = shell::own_scheme_origin();
    // The query is dropped before the lookup, so this finds /index.html.
    const auto page = shell::serve_address(origin, origin + "/index.html?x");
    EXPECT_EQ(page.status, 200);
    // Only the presence of a policy is checked here; how it becomes a header is tested below.
    EXPECT_FALSE(page.policy.empty());
    for (const std::string& address : {origin + "/missing.png", origin + "/%69ndex.html",
                                       std::string("https://x.test/index.html")}) {
        const auto missing = shell::serve_address(origin, address);
        EXPECT_EQ(missing.status, 404) << address;
        EXPECT_EQ(missing.body, "not found") << address;
        EXPECT_TRUE(missing.policy.empty()) << address;
    }
}

TEST(ShellOrigin, HeadersCarryTypeNoStoreAndPolicy) {
    // Joins the headers as Name=value; in the order they are returned, so one comparison covers
    // their order, their values and the absence of further ones.
    const auto names = [](const shell::Response& response) {
        std::string text;
        for (const shell::Header& header : shell::response_headers(response))
            text += std::string(header.name) + "=" + header.value + ";";
        return text;
    };
    // The fields are status, content type, body and policy. The body leaves no trace in the
    // headers.
    EXPECT_EQ(names({200, "text/html; charset=utf-8", "<html>", "default-src 'self'"}),
              "Content-Type=text/html; charset=utf-8;Cache-Control=no-store;"
              "Content-Security-Policy=default-src 'self';");
    // An empty policy leaves its header out instead of sending it with no value. The no-store
    // header stays on a 404 too.
    EXPECT_EQ(names({404, "text/plain; charset=utf-8", "not found", ""}),
              "Content-Type=text/plain; charset=utf-8;Cache-Control=no-store;");
    EXPECT_EQ(shell::reason_phrase(200), "OK");
    EXPECT_EQ(shell::reason_phrase(404), "Not Found");
    EXPECT_EQ(shell::reason_phrase(500), "Internal Server Error");
}

} // namespace
