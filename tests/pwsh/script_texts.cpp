// Prints the engine's scripts and literals for the PowerShell side of the pwsh
// tier, so that the real parser reads exactly what the program would send.
// One record a line, fields separated by tabs, each field Base64 of UTF-8:
//   script_texts table
//     printer <the ForEach-Object block that prints an answer in ASCII>
//     lookup  <script>
//     row     <label> <folder text> <record script> <file text> <version script>
//   script_texts random <count> <seed>
//     <text> <literal>
#include "engine/install_folder.h"
#include "engine/names.h"
#include "engine/script_runner.h"
#include "folder_names.h"
#include "platform/platform.h"
#include "support/utf8_encode.h"
#include "text/text.h"

#include <cstdio>
#include <iostream>
#include <random>
#include <string>
#include <vector>

namespace {

void print_record(const std::vector<std::string>& fields) {
    std::string line;
    for (std::size_t i = 0; i < fields.size(); ++i)
        line += (i == 0 ? "" : "\t") + text::base64(fields[i]);
    std::cout << line << '\n';
}

void print_table() {
    // The block that prints an answer in ASCII, as every script that has one
    // ends: what follows ForEach-Object around an empty script.
    const std::string empty = engine::printing_ascii("");
    const std::string after = "ForEach-Object ";
    print_record({"printer", empty.substr(empty.find(after) + after.size())});
    print_record({"lookup", engine::lookup_script()});
    for (const auto& name : pwsh_tier::folder_names()) {
        const auto folder = platform::text_path(name.text);
        const auto file = folder / platform::text_path(names::product_executable);
        print_record({"row", name.label, name.text, engine::record_script(folder),
                      platform::path_text(file), engine::version_script(file)});
    }
}

// Random texts drawn mostly from the characters that mean something to
// PowerShell's quoting: the single and double quotes, $, backticks and line
// breaks; the rest from letters, other code and any other character.
std::string random_text(std::mt19937& rng) {
    static const std::vector<char32_t> favoured = {
        U'\'', U'\u2018', U'\u2019', U'\u201A', U'\u201B', U'$', U'`', U'\r', U'\n'};
    static const std::vector<char32_t> some = {
        U'"', U'\u201C', U'\u201D', U'\u201E', U'(', U')', U'{',  U'}',      U'@',      U'#',
        U';', U' ',      U'&',      U'|',      U'<', U'>', U'\t', U'\u0085', U'\u2028', U'\uFFFD'};
    std::uniform_int_distribution<int> length(0, 48), kind(0, 99);
    std::string out;
    for (int n = length(rng); n > 0; --n) {
        const int k = kind(rng);
        char32_t c;
        if (k < 55) {
            c = favoured[std::uniform_int_distribution<std::size_t>(0, favoured.size() - 1)(rng)];
        } else if (k < 70) {
            c = some[std::uniform_int_distribution<std::size_t>(0, some.size() - 1)(rng)];
        } else if (k < 88) {
            c = std::uniform_int_distribution<char32_t>(U'a', U'z')(rng);
        } else if (k < 96) {
            // Any BMP character but the surrogates, which no text holds.
            do
                c = std::uniform_int_distribution<char32_t>(0x80, 0xFFFF)(rng);
            while (c >= 0xD800 && c <= 0xDFFF);
        } else {
            c = std::uniform_int_distribution<char32_t>(0x10000, 0x10FFFF)(rng);
        }
        test_text::append_utf8(out, c);
    }
    return out;
}

void print_random(unsigned long count, unsigned long seed) {
    std::mt19937 rng(static_cast<std::mt19937::result_type>(seed));
    for (unsigned long i = 0; i < count; ++i) {
        const std::string t = random_text(rng);
        print_record({t, engine::powershell_literal(t)});
    }
}

} // namespace

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "table" && argc == 2) {
        print_table();
    } else if (mode == "random" && argc == 4) {
        print_random(std::stoul(argv[2]), std::stoul(argv[3]));
    } else {
        std::fprintf(stderr, "usage: script_texts table | random <count> <seed>\n");
        return 2;
    }
    return std::cout.flush() ? 0 : 1;
}
