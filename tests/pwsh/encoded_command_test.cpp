// Scripts run by the real PowerShell as the program runs them: started (as
// powershell.exe on PATH) with the engine's six arguments and its encoded
// command, in Full Language and in Constrained Language, the mode that
// AppLocker and WDAC impose, and in a single-byte locale, as a Windows
// console has. What comes back must be the scripts' ASCII, byte for byte,
// and decode to exactly what was asked. Each test sends one script per
// language mode for the whole table, so PowerShell starts twice per test.
#include "engine/install_folder.h"
#include "engine/names.h"
#include "engine/script_runner.h"
#include "folder_names.h"
#include "platform/platform.h"
#include "support/scoped_env.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Redirected output is written in [Console]::OutputEncoding, which PowerShell
// takes from the locale's character set here (from the console's code page
// on Windows), and which no script can change in Constrained Language.
constexpr const char* single_byte_locale = "en_US.ISO-8859-1";

std::string marker(const std::string& id) {
    return "@@fendrake-pwsh-marker " + id + "@@";
}

struct LanguageMode {
    const char* name;
    // The script as the engine's runner sends it, run in this mode.
    std::function<std::string(const std::string&)> wrap;
};

// PowerShell on Linux has no system lockdown policy: the session's mode is
// set first, and the script then parsed and run in it.
const LanguageMode language_modes[] = {
    {"FullLanguage", [](const std::string& script) { return script; }},
    {"ConstrainedLanguage",
     [](const std::string& script) {
         return "$ExecutionContext.SessionState.LanguageMode = 'ConstrainedLanguage'; "
                "Invoke-Expression " +
                engine::powershell_literal(script);
     }},
};

// One script that says its language mode, then runs a statement per item,
// each preceded by a marker line and the whole closed by one.
std::string batch_script(std::size_t count, const std::function<std::string(std::size_t)>& item) {
    std::string script = "Write-Output ('mode ' + $ExecutionContext.SessionState.LanguageMode)";
    for (std::size_t i = 0; i < count; ++i)
        script += "; Write-Output '" + marker(std::to_string(i)) + "'; " + item(i);
    return script + "; Write-Output '" + marker("end") + "'";
}

// Runs the batch in a mode and returns what each item printed, raw, after
// checking the language mode it ran in and that every byte is printable
// ASCII or a line break.
std::vector<std::string> run_batch(const LanguageMode& mode, const std::string& batch,
                                   std::size_t count) {
    const auto out = platform::run_tool(platform::Tool::powershell,
                                        engine::powershell_arguments(mode.wrap(batch)));
    if (!out) {
        ADD_FAILURE() << "PowerShell did not start: is pwsh on PATH as powershell.exe?";
        return {};
    }
    const std::string head = "mode " + std::string(mode.name) + "\n";
    EXPECT_TRUE(out->starts_with(head))
        << mode.name << ": the script began with " << out->substr(0, 200);
    const auto outside = std::ranges::find_if(
        *out, [](char c) { return !((c >= 0x20 && c <= 0x7E) || c == '\r' || c == '\n'); });
    EXPECT_EQ(outside, out->end())
        << mode.name << ": byte 0x" << std::hex
        << int(static_cast<unsigned char>(outside == out->end() ? 0 : *outside)) << " at "
        << std::dec << (outside - out->begin()) << " is not ASCII";
    std::vector<std::string> items;
    for (std::size_t i = 0; i < count; ++i) {
        const std::string begin = marker(std::to_string(i)) + "\n";
        const std::string end = marker(i + 1 < count ? std::to_string(i + 1) : "end");
        const auto b = out->find(begin);
        const auto e = b == std::string::npos ? b : out->find(end, b + begin.size());
        if (e == std::string::npos) {
            ADD_FAILURE() << mode.name << ": no output for item " << i << " in " << *out;
            return items;
        }
        items.push_back(out->substr(b + begin.size(), e - b - begin.size()));
    }
    return items;
}

std::string shown(const std::optional<std::string>& decoded) {
    return decoded ? "[" + *decoded + "]" : "malformed";
}

} // namespace

// Each name, printed as the engine's answer scripts print one, decodes to
// the name (trimmed, as every answer is).
TEST(EncodedCommand, EachNamePrintedInAsciiDecodesToItself) {
    const ScopedEnv locale("LC_ALL", single_byte_locale);
    const auto names = pwsh_tier::folder_names();
    const std::string batch = batch_script(names.size(), [&](std::size_t i) {
        return engine::printing_ascii("Write-Output " + engine::powershell_literal(names[i].text));
    });
    for (const auto& mode : language_modes) {
        const auto items = run_batch(mode, batch, names.size());
        ASSERT_EQ(items.size(), names.size()) << mode.name;
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto decoded = engine::decode_printed_ascii(items[i]);
            EXPECT_EQ(decoded, text::trim_white_space(names[i].text))
                << mode.name << ", " << names[i].label << ": printed " << items[i] << ", decoded "
                << shown(decoded);
        }
    }
}

// The version script reaches Get-Item with the file's exact path, and its
// answer comes back: each folder holds a managed assembly named as the
// product executable (PowerShell 7 on Linux reads the version of managed
// assemblies only), found by no other spelling. Backslashes become nested
// folders; names a Linux file name cannot hold (too long) are left out.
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
        fs::copy_file(FENDRAKE_PWSH_ASSEMBLY, folder / names::product_executable,
                      fs::copy_options::overwrite_existing);
        files.push_back(folder / names::product_executable);
        labels.push_back(name.label);
    }
    const std::string batch =
        batch_script(files.size(), [&](std::size_t i) { return engine::version_script(files[i]); });
    for (const auto& mode : language_modes) {
        const auto items = run_batch(mode, batch, files.size());
        ASSERT_EQ(items.size(), files.size()) << mode.name;
        // The plain name comes first; its version is what every copy carries.
        ASSERT_EQ(labels[0], "plain");
        const auto plain = engine::decode_printed_ascii(items[0]);
        ASSERT_TRUE(plain && !plain->empty()) << mode.name << ": no product version read from "
                                              << FENDRAKE_PWSH_ASSEMBLY << ", printed " << items[0];
        for (std::size_t i = 1; i < files.size(); ++i)
            EXPECT_EQ(engine::decode_printed_ascii(items[i]), plain)
                << mode.name << ", " << labels[i] << ": printed " << items[i];
    }
    fs::remove_all(root);
}

// Without the ASCII printer a name outside ASCII does not survive the
// single-byte locale, in either mode: the proof that the locale here garbles
// what the printer protects.
TEST(EncodedCommand, WithoutThePrinterTheLocaleGarblesTheName) {
    const ScopedEnv locale("LC_ALL", single_byte_locale);
    const std::string name = "Jos\u00E9\u2019s Tweaks \U0001D11E";
    const std::string batch = batch_script(
        1, [&](std::size_t) { return "Write-Output " + engine::powershell_literal(name); });
    for (const auto& mode : language_modes) {
        const auto out = engine::run_powershell(mode.wrap(batch));
        EXPECT_NE(out.find("mode " + std::string(mode.name)), std::string::npos) << out;
        EXPECT_EQ(out.find(name), std::string::npos)
            << mode.name << " printed the name intact: " << out;
    }
}
