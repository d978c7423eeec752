/*
 * Exercises process_page and sha256_hash_source on small literal pages. The accepted pages are
 * compared with fixed digests, so a change in which bytes are hashed shows up as a different
 * string. The refused pages check only that an error is returned, not which one.
 */
#include "page.h"

#include <gtest/gtest.h>

namespace {

constexpr std::string_view placeholder = "NONCE-HERE";

TEST(ProcessPage, PutsThePlaceholderOnTheStyleAndHashesTheScriptBytes) {
    // The hashed body is the 14 bytes between the tags, including the line feed after <script> and
    // the one before </script>. Trimming either would change the digest.
    const std::string page = "<head><style>p{}</style></head><body>\n<script>\n  let a = 1;\n"
                             "</script></body>";
    const auto out = pageproc::process_page(page, placeholder);
    ASSERT_TRUE(out) << out.error();
    EXPECT_EQ(out->html, "<head><style nonce=\"NONCE-HERE\">p{}</style></head><body>\n<script>\n"
                         "  let a = 1;\n</script></body>");
    // Digest of "\n  let a = 1;\n" as computed by openssl dgst -sha256 | base64.
    EXPECT_EQ(out->script_hash, "'sha256-slOEsepuiOfb0vnqIrn8hTpwoWDXQ4rlDdoyTcG8rDU='");
}

// The CRLF body is 16 bytes and the other two are 14, yet all three reduce to the same LF text, so
// both hash and page must agree.
TEST(ProcessPage, HashesWhatTheBrowserSeesWhateverTheLineEnds) {
    const auto lf =
        pageproc::process_page("<style></style><script>\n  let a = 1;\n</script>", placeholder);
    const auto crlf =
        pageproc::process_page("<style></style><script>\r\n  let a = 1;\r\n</script>", placeholder);
    const auto cr =
        pageproc::process_page("<style></style><script>\r  let a = 1;\r</script>", placeholder);
    // Stops the test before the results are dereferenced below, since an error holds no page.
    ASSERT_TRUE(lf && crlf && cr);
    EXPECT_EQ(lf->script_hash, "'sha256-slOEsepuiOfb0vnqIrn8hTpwoWDXQ4rlDdoyTcG8rDU='");
    EXPECT_EQ(crlf->script_hash, lf->script_hash);
    EXPECT_EQ(cr->script_hash, lf->script_hash);
    EXPECT_EQ(crlf->html, lf->html);
}

// Each page breaks one rule. <STYLE> is counted but not found as a bare tag, and the page with the
// nonce is stopped by the placeholder check before its tags are examined. In the last one
// </script> sits at offset 15 and <script> at 24, so the counts are right and only the order
// fails.
TEST(ProcessPage, RefusesPagesItCannotServeUnderThePolicy) {
    const std::string_view refused[] = {
        "<script></script>",                                     // no style element
        "<style></style>",                                       // no script element
        "<style></style><style></style><script></script>",       // two style elements
        "<style></style><script></script><script></script>",     // two scripts
        "<style></style><script src=\"x.js\"></script>",         // not bare
        "<STYLE></STYLE><script></script>",                      // not bare either
        "<style nonce=\"NONCE-HERE\"></style><script></script>", // placeholder already there
        "<style></style></script><script>",                      // closed before opened
    };
    for (std::string_view page : refused)
        EXPECT_FALSE(pageproc::process_page(page, placeholder)) << page;
}

TEST(Sha256HashSource, MatchesAKnownDigest) {
    EXPECT_EQ(pageproc::sha256_hash_source("console.log(\"hi\");"),
              "'sha256-YyeTXEEDvdUn4SEEQwWcQj1xGgfkyT8LNTFXYzrV0nc='");
}

} // namespace
