// fendrake_pageproc UI_DIR OUT_SOURCE OUT_BUNDLE_DIR
// fendrake_pageproc --compress FILE OUT_FILE
//
// Turns the page folder into the asset table: processes index.html (nonce
// placeholder on the style element, hash of the inline script), compresses
// every file with Brotli (into streams that decode without Brotli's
// dictionary, which the Windows program's decoder lacks) and writes the table as a C++ source for
// the program and as a folder of .br files with manifest.json for the page tests. With --compress
// it compresses one other file the same way (the Windows program's carried loader DLL).
#include "compress.h"
#include "page.h"
#include "table.h"

#include "shell/assets.h"

#include <brotli/encode.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace fs = std::filesystem;

namespace {

const std::string page_name = "index.html";

struct Kind {
    std::string media_type;
    pageproc::Content content;
};

std::optional<Kind> kind_of(const fs::path& file) {
    static const std::map<std::string, Kind> kinds = {
        {".html", {"text/html", pageproc::Content::text}},
        {".jpg", {"image/jpeg", pageproc::Content::generic}},
        {".png", {"image/png", pageproc::Content::generic}},
        {".woff2", {"font/woff2", pageproc::Content::font}},
    };
    const auto it = kinds.find(file.extension().string());
    if (it == kinds.end())
        return std::nullopt;
    return it->second;
}

std::optional<std::string> read_file(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in)
        return std::nullopt;
    std::string bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    if (in.bad())
        return std::nullopt;
    return bytes;
}

// Written beside the target and renamed over it, so that a failed run never
// leaves a half-written output that the build would take as up to date.
bool write_file(const fs::path& file, const std::string& bytes) {
    const fs::path temporary = file.string() + ".part";
    {
        std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
        if (!out.flush())
            return false;
    }
    std::error_code error;
    fs::rename(temporary, file, error);
    return !error;
}

int fail(const std::string& message) {
    std::fprintf(stderr, "fendrake_pageproc: %s\n", message.c_str());
    return 1;
}

// The file's stream, decodable without Brotli's dictionary; says on the
// standard output when the highest quality needed the dictionary.
std::optional<std::string> compressed(const fs::path& file, std::string_view bytes,
                                      pageproc::Content content) {
    auto result = pageproc::brotli_compress(bytes, content);
    if (!result) {
        fail(file.filename().string() + ": no Brotli stream of it decodes without the dictionary");
        return std::nullopt;
    }
    if (result->quality != BROTLI_MAX_QUALITY)
        std::printf("fendrake_pageproc: %s at Brotli quality %d, the highest whose stream needs no "
                    "dictionary\n",
                    file.filename().string().c_str(), result->quality);
    return std::move(result->stream);
}

int compress_one(const fs::path& file, const fs::path& out) {
    const auto bytes = read_file(file);
    if (!bytes)
        return fail("cannot read " + file.string());
    const auto stream = compressed(file, *bytes, pageproc::Content::generic);
    if (!stream)
        return 1;
    if (!write_file(out, *stream))
        return fail("cannot write " + out.string());
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 4 && std::string_view(argv[1]) == "--compress")
        return compress_one(argv[2], argv[3]);
    if (argc != 4)
        return fail("usage: fendrake_pageproc UI_DIR OUT_SOURCE OUT_BUNDLE_DIR\n"
                    "       fendrake_pageproc --compress FILE OUT_FILE");
    const fs::path ui = argv[1];
    const fs::path source = argv[2];
    const fs::path bundle = argv[3];

    std::error_code error;
    std::vector<fs::path> names;
    for (const auto& entry : fs::directory_iterator(ui, error))
        if (entry.is_regular_file())
            names.push_back(entry.path().filename());
    if (error)
        return fail("cannot list " + ui.string() + ": " + error.message());
    std::sort(names.begin(), names.end());

    pageproc::Table table;
    for (const fs::path& name : names) {
        const auto kind = kind_of(name);
        if (!kind)
            return fail("no media type for " + name.string());
        auto bytes = read_file(ui / name);
        if (!bytes)
            return fail("cannot read " + (ui / name).string());
        if (name == page_name) {
            auto page = pageproc::process_page(*bytes, assets::style_nonce_placeholder);
            if (!page)
                return fail(page_name + ": " + page.error());
            *bytes = std::move(page->html);
            table.page_path = "/" + page_name;
            table.script_hash = std::move(page->script_hash);
        }
        auto stream = compressed(name, *bytes, kind->content);
        if (!stream)
            return 1;
        table.files.push_back(
            {"/" + name.string(), kind->media_type, std::move(*stream), bytes->size()});
    }
    if (table.page_path.empty())
        return fail("the page folder has no " + page_name);

    fs::create_directories(bundle, error);
    if (error ||
        (source.has_parent_path() && !fs::create_directories(source.parent_path(), error) && error))
        return fail("cannot create the output folders");
    for (const pageproc::Entry& e : table.files)
        if (!write_file(bundle / (e.path.substr(1) + ".br"), e.brotli))
            return fail("cannot write into " + bundle.string());
    if (!write_file(bundle / "manifest.json",
                    pageproc::table_manifest(table, assets::style_nonce_placeholder)) ||
        !write_file(source, pageproc::table_source(table)))
        return fail("cannot write the asset table");
    return 0;
}
