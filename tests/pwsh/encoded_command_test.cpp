// Scripts run by the real PowerShell as the program runs them: the engine's
// runner starts it (as powershell.exe on PATH) with the engine's six
// arguments and its encoded command, and decodes what it printed. Each test
// sends one script for the whole table, so PowerShell starts once per test.
#include "engine/install_folder.h"
#include "engine/names.h"
#include "engine/script_runner.h"
#include "folder_names.h"
#include "platform/platform.h"
#include "support/scoped_env.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::string marker(const std::string& id) {
    return "@@fendrake-pwsh-marker " + id + "@@";
}

// The statement every engine script opens with, which sets the output
// encoding: the version script's text before "; (Get-Item".
std::string engine_first_statement() {
    const std::string script = engine::version_script(platform::text_path("x"));
    return script.substr(0, script.find("; (Get-Item "));
}

// Redirected output is written in [Console]::OutputEncoding, which PowerShell
// takes from the locale's character set here (from the console's code page
// on Windows). The tests run in a single-byte one, as a Windows console has,
// so that only the engine's first statement makes the output UTF-8.
constexpr const char* single_byte_locale = "en_US.ISO-8859-1";

// One script made of the engine's first statement and a statement per item,
// each preceded by a marker line and the whole closed by one.
std::string batch_script(std::size_t count, const std::function<std::string(std::size_t)>& item) {
    std::string script = engine_first_statement();
    for (std::size_t i = 0; i < count; ++i)
        script += "; Write-Output '" + marker(std::to_string(i)) + "'; " + item(i);
    return script + "; Write-Output '" + marker("end") + "'";
}

// What the item between marker i and the next one printed, without the line
// break Write-Output ends it with.
std::vector<std::string> split_output(const std::string& out, std::size_t count) {
    std::vector<std::string> items;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string begin = marker(std::to_string(i)) + "\n";
        const std::string end = "\n" + marker(i + 1 < count ? std::to_string(i + 1) : "end");
        const auto b = out.find(begin);
        const auto e = b == std::string::npos ? b : out.find(end, b + begin.size() - 1);
        if (e == std::string::npos)
            return items;
        // An item that printed nothing leaves the marker lines adjacent.
        items.push_back(e < b + begin.size() ? ""
                                             : out.substr(b + begin.size(), e - b - begin.size()));
    }
    return items;
}

} // namespace

TEST(EncodedCommand, WriteOutputOfEachLiteralPrintsTheNameBack) {
    const ScopedEnv locale("LC_ALL", single_byte_locale);
    const auto names = pwsh_tier::folder_names();
    const std::string out = engine::run_powershell(batch_script(names.size(), [&](std::size_t i) {
        return "Write-Output " + engine::powershell_literal(names[i].text);
    }));
    ASSERT_FALSE(out.empty()) << "PowerShell printed nothing: it did not start (is pwsh on PATH as "
                                 "powershell.exe?) or the script did not parse";
    const auto items = split_output(out, names.size());
    ASSERT_EQ(items.size(), names.size()) << out;
    for (std::size_t i = 0; i < names.size(); ++i)
        EXPECT_EQ(items[i], names[i].text) << names[i].label;
}

// The version script reaches Get-Item with the file's exact path: each folder
// holds a managed assembly named as the product executable (PowerShell 7 on
// Linux reads the version of managed assemblies only), found by no other
// spelling. Backslashes become nested folders; names a Linux file name
// cannot hold (too long) are left out.
TEST(EncodedCommand, VersionScriptReadsTheFileAtExactlyItsPath) {
    const ScopedEnv locale("LC_ALL", single_byte_locale);
    const fs::path root =
        fs::temp_directory_path() / ("fendrake-pwsh-" + std::to_string(::getpid()));
    fs::remove_all(root);
    std::vector<fs::path> files;
    std::vector<std::string> labels;
    for (const auto& name : pwsh_tier::folder_names()) {
        if (name.text.size() > 255)
            continue;
        // PowerShell on Linux takes a backslash for a separator, as Windows does.
        std::string text = name.text;
        std::replace(text.begin(), text.end(), '\\', '/');
        const fs::path folder = root / platform::text_path(text).native();
        fs::create_directories(folder);
        fs::copy_file(FENDRAKE_PWSH_ASSEMBLY, folder / names::product_executable(),
                      fs::copy_options::overwrite_existing);
        files.push_back(folder / names::product_executable());
        labels.push_back(name.label);
    }
    const std::string out = engine::run_powershell(batch_script(
        files.size(), [&](std::size_t i) { return engine::version_script(files[i]); }));
    fs::remove_all(root);

    const auto items = split_output(out, files.size());
    ASSERT_EQ(items.size(), files.size()) << out;
    // The plain name comes first; its version is what every copy carries.
    ASSERT_EQ(labels[0], "plain");
    ASSERT_FALSE(items[0].empty()) << "no product version read from " << FENDRAKE_PWSH_ASSEMBLY;
    for (std::size_t i = 1; i < files.size(); ++i)
        EXPECT_EQ(items[i], items[0]) << labels[i];
}
