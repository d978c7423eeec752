// The asset table in its two written forms: a C++ source for the program and
// a folder of compressed files with a manifest for the page tests.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace pageproc {

struct Entry {
    std::string path;       // "/index.html"
    std::string media_type; // "text/html"
    std::string brotli;     // compressed bytes
    std::size_t size;       // decompressed size
};

struct Table {
    std::vector<Entry> files;
    std::string page_path;   // the page whose script is hashed
    std::string script_hash; // its hash-source
};

std::string table_source(const Table& table);
std::string table_manifest(const Table& table, std::string_view nonce_placeholder);

} // namespace pageproc
