// Folder names that could end a single-quoted literal early or be read as
// code if quoting went wrong, shared by the script printer and the echo test.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace pwsh_tier {

struct FolderName {
    std::string label;
    std::string text; // the folder as text (UTF-8), as it goes into a script
};

// PowerShell ends a single-quoted literal at any of these five characters.
inline const std::vector<std::pair<std::string, std::string>> single_quotes = {
    {"U+0027", "'"},
    {"U+2018", "\xE2\x80\x98"},
    {"U+2019", "\xE2\x80\x99"},
    {"U+201A", "\xE2\x80\x9A"},
    {"U+201B", "\xE2\x80\x9B"},
};

// 4,000 characters (code points, some of them outside the BMP) cycling
// through quotes, code and line breaks.
inline std::string long_name() {
    const std::vector<std::string> cycle = {"a",    "'", "\xE2\x80\x99",     "$", "`", "\"",
                                            "\r\n", "(", "\xF0\x9F\xA6\x8E", ";", "#", " "};
    std::string out;
    for (std::size_t i = 0; i < 4000; ++i)
        out += cycle[i % cycle.size()];
    return out;
}

inline std::vector<FolderName> folder_names() {
    std::vector<FolderName> names = {
        {"plain", "D:\\Apps\\Fendrake Tweaks"},
        {"apostrophe in a user name", "C:\\Users\\O\xE2\x80\x99"
                                      "Brien\\AppData\\Local\\Programs"},
        {"quote, then code", "x'; Remove-Item -Recurse -Force C:\\ #"},
        {"typographic quote, then code", "x\xE2\x80\x99; Remove-Item ~ -Recurse; \xE2\x80\x98"},
        {"subexpression", "$(Remove-Item -Recurse -Force ~)"},
        {"braced variable", "${x}"},
        {"variable", "$env:TEMP $x"},
        {"backticks", "a`b``c`"},
        {"backtick before a quote", "`'"},
        {"escape-like backticks", "`n`r`0`t"},
        {"semicolon", "a; b;"},
        {"hash", "#"},
        {"block comment opener", "<# x"},
        {"double quote", "\""},
        {"typographic double quotes", "\xE2\x80\x9C"
                                      "a"
                                      "\xE2\x80\x9D\xE2\x80\x9E"},
        {"CR", "a\rb"},
        {"LF", "a\nb"},
        {"CR LF at both ends", "\r\nab\r\n"},
        {"blanks at both ends", "  x  "},
        {"NEL and line separator", "a\xC2\x85"
                                   "b\xE2\x80\xA8"
                                   "c"},
        {"wildcards", "[a]*?"},
        // A lone surrogate (x, U+D800, y) of a Windows path, as the path's
        // text carries it.
        {"lone surrogate as U+FFFD", "x\xEF\xBF\xBDy"},
        {"non-BMP characters", "\xF0\x9D\x92\xBB\xF0\x9F\xA6\x8E"},
        {"4,000 characters", long_name()},
        {"empty", ""},
    };
    for (const auto& [code, quote] : single_quotes) {
        names.push_back({code + " alone", quote});
        names.push_back({code + " doubled", quote + quote});
        names.push_back({code + " at both ends", quote + "Fendrake" + quote});
    }
    return names;
}

} // namespace pwsh_tier
