// The compiled asset table as the shell will read it: every file decompresses,
// with the tool's decoder (no dictionary, as the Windows program's), to the
// page folder's bytes (the page with its placeholder), and the script
// hash matches the page's script.
#include "page.h"

#include "shell/assets.h"

#include <brotli/decode.h>
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

namespace {

std::string decompress(const assets::File& file) {
    // The size recorded in the table sets the buffer. The decoder takes `size` as the room
    // available and sets it to the bytes written, so a longer stream fails the result check and a
    // shorter one fails the size check.
    std::string out(file.size, '\0');
    std::size_t size = out.size();
    const auto result = BrotliDecoderDecompress(file.brotli.size(), file.brotli.data(), &size,
                                                reinterpret_cast<uint8_t*>(out.data()));
    EXPECT_EQ(result, BROTLI_DECODER_RESULT_SUCCESS) << file.path;
    EXPECT_EQ(size, file.size) << file.path;
    return out;
}

// The path brings its own leading slash, so it is appended to the folder as is. A file that cannot
// be opened reads as empty bytes.
std::string source_file(std::string_view path) {
    std::ifstream in(std::string(FENDRAKE_UI_DIR) + std::string(path), std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

TEST(AssetTable, HoldsThePageFolderCompressed) {
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"/app.jpg", "image/jpeg"},
        {"/index.html", "text/html"},
        {"/jakarta.woff2", "font/woff2"},
        {"/logo.png", "image/png"},
    };
    // With the paths below all distinct, equal counts and a successful lookup of each leave no
    // room for an unlisted file.
    ASSERT_EQ(assets::files().size(), std::size(expected));
    for (const auto& [path, type] : expected) {
        const assets::File* file = assets::find_file(path);
        ASSERT_NE(file, nullptr) << path;
        EXPECT_EQ(file->media_type, type);
        const std::string bytes = decompress(*file);
        // The tool rewrites the page (nonce placeholder, LF line ends), so its bytes may differ
        // from the source; the next test checks it instead.
        if (path != "/index.html") {
            EXPECT_EQ(bytes, source_file(path)) << path;
        }
    }
    EXPECT_EQ(assets::find_file("/nothing.html"), nullptr);
}

TEST(AssetTable, ServesThePageWithOnePlaceholderAndItsScriptHash) {
    const std::string page = decompress(*assets::find_file("/index.html"));
    const std::string tag =
        "<style nonce=\"" + std::string(assets::style_nonce_placeholder) + "\">";
    const auto at = page.find(tag);
    ASSERT_NE(at, std::string::npos);
    // Searching starts past the tag, which itself contains the placeholder.
    EXPECT_EQ(page.find(assets::style_nonce_placeholder, at + tag.size()), std::string::npos);

    // The hash covers only the text between the tags: with `<script>` at 100 and `</script>` at
    // 150, bytes 108 to 149.
    const auto begin = page.find("<script>") + std::string_view("<script>").size();
    const auto end = page.find("</script>");
    ASSERT_EQ(assets::script_hashes().size(), 1u);
    EXPECT_EQ(assets::script_hashes()[0].path, "/index.html");
    EXPECT_EQ(assets::script_hashes()[0].source,
              pageproc::sha256_hash_source(std::string_view(page).substr(begin, end - begin)));
}

} // namespace
