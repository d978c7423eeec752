#include "engine/install_folder.h"
#include "engine/script_runner.h"
#include "platform/platform.h"
#include "pwsh/folder_names.h"
#include "standins/powershell_scripts.h"
#include "standins/printed_answer.h"
#include "text/text.h"

#include <gtest/gtest.h>

#include <optional>
#include <variant>

using engine::powershell_literal;

TEST(Scripts, LiteralDoublesEveryPowerShellSingleQuote) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"", "''"},
        {"'", "''''"},
        {"it's", "'it''s'"},
        {"Fendrake Tweaks", "'Fendrake Tweaks'"},
        // U+2018, U+2019, U+201A, U+201B also end a literal in PowerShell.
        {"O\xE2\x80\x98"
         "a\xE2\x80\x99"
         "b\xE2\x80\x9A"
         "c\xE2\x80\x9B",
         "'O\xE2\x80\x98\xE2\x80\x98"
         "a\xE2\x80\x99\xE2\x80\x99"
         "b\xE2\x80\x9A\xE2\x80\x9A"
         "c\xE2\x80\x9B\xE2\x80\x9B'"},
        // Other quotes and the neighbouring U+201C are left alone.
        {"\"\xE2\x80\x9C`$x", "'\"\xE2\x80\x9C`$x'"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(powershell_literal(c.in), c.out);
}

TEST(Scripts, ArgumentsCarryTheScriptEncoded) {
    const std::vector<std::string> expected{"-NoProfile", "-NonInteractive", "-ExecutionPolicy",
                                            "Bypass",     "-EncodedCommand", "YQBiAGMA"};
    EXPECT_EQ(engine::powershell_arguments("abc"), expected);
}

TEST(Scripts, EachRunsItsFixedTextAndThoseReadBackPrintInAscii) {
    const std::string search =
        R"ps($p = 'Fendrake Tweaks'; $uk = Get-ChildItem 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall' -ErrorAction SilentlyContinue | Where-Object { "$((Get-ItemProperty $_.PSPath).DisplayName)" -like ($p + ' *') } | Select-Object -First 1; if ($uk) { )ps";
    const std::string ascii_tail =
        R"ps( } | ForEach-Object { $s = [string]$_; -join @(for ($i = 0; $i -lt $s.Length; $i++) { $c = [int]$s[$i]; if ($c -ge 32 -and $c -le 126 -and $c -ne 37) { $s[$i] } else { '%{0:X4}' -f $c } }) })ps";
    EXPECT_EQ(
        engine::lookup_script(),
        "& { " + search +
            R"ps((Get-ItemProperty ('HKCU:\Software\' + $uk.PSChildName) -ErrorAction SilentlyContinue).InstallLocation })ps" +
            ascii_tail);
    // The record script's output is never read: its exact text alone.
    EXPECT_EQ(
        engine::record_script(platform::text_path("D:\\Apps\\Fendrake Tweaks")),
        search +
            R"ps($k = 'HKCU:\Software\' + $uk.PSChildName; if (-not (Test-Path $k)) { $null = New-Item -Path $k }; Set-ItemProperty -Path $k -Name InstallLocation -Value 'D:\Apps\Fendrake Tweaks' })ps");
    EXPECT_EQ(
        engine::version_script(
            platform::text_path("D:\\Apps\\Fendrake Tweaks\\Fendrake Tweaks.exe")),
        "& { " +
            std::string(
                R"ps((Get-Item -LiteralPath 'D:\Apps\Fendrake Tweaks\Fendrake Tweaks.exe').VersionInfo.ProductVersion)ps") +
            ascii_tail);
}

TEST(Scripts, AnAnswerPrintedInAsciiIsDecodedOrCountsAsNone) {
    const struct {
        std::string printed;
        std::optional<std::string> decoded;
    } cases[] = {
        {"C:\\Apps\\Fendrake Tweaks", "C:\\Apps\\Fendrake Tweaks"},
        {"", ""},
        // U+00E9, U+2019, U+1D11E as a surrogate pair, and the escape itself.
        {"Jos%00E9%2019s %D834%DD1E 100%0025", "Jos\u00E9\u2019s \U0001D11E 100%"},
        {"%00e9", "\u00E9"},              // either case of the hex digits
        {"%D834x", "\uFFFDx"},            // a lone surrogate, as paths have them
        {"%0009 a %00A0%000D%000A", "a"}, // escaped blanks at the ends are trimmed
        {"a\r\nb", "a\r\nb"},             // the line break between two objects stays
        {"%0000", std::string(1, '\0')},  // any code unit
        // Malformed: an escape cut short or not hex, a raw byte outside
        // printable ASCII (text in a code page, UTF-8), a tab or a bare '%'.
        {"C:\\Apps\\Jos%00E", std::nullopt},
        {"%00G9", std::nullopt},
        {"%", std::nullopt},
        {"100% sure", std::nullopt},
        {"Jos\xC3\xA9", std::nullopt},
        {"Jos\x82", std::nullopt},
        {"a\tb", std::nullopt},
        {"\xEF\xBF\xBD", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::decode_printed_ascii(c.printed), c.decoded) << c.printed;
}

TEST(Scripts, TheStandInReadsEachBackWithWhatItCarries) {
    // The PowerShell stand-in knows the three scripts by its own copy of their
    // fixed texts and reads their literals as PowerShell's tokenizer does: a
    // script whose text drifted, or whose folder a quote could close early,
    // is not read back, or not as the same folder.
    using namespace powershell_scripts;
    const auto lookup = recognise(engine::lookup_script());
    ASSERT_TRUE(lookup && std::holds_alternative<Lookup>(*lookup));
    EXPECT_EQ(std::get<Lookup>(*lookup).display_name, "Fendrake Tweaks");
    for (const auto& [label, text] : pwsh_tier::folder_names()) {
        const platform::Path folder = platform::text_path(text);
        const auto record = recognise(engine::record_script(folder));
        ASSERT_TRUE(record && std::holds_alternative<Record>(*record)) << label;
        EXPECT_EQ(std::get<Record>(*record).folder, text) << label;

        const platform::Path file = folder / platform::text_path("Fendrake Tweaks.exe");
        const auto version = recognise(engine::version_script(file));
        ASSERT_TRUE(version && std::holds_alternative<Version>(*version)) << label;
        EXPECT_EQ(std::get<Version>(*version).path, platform::path_text(file)) << label;

        // Its answer as the scripts print it comes back as it was.
        EXPECT_EQ(engine::decode_printed_ascii(printed_in_ascii(text)),
                  text::trim_white_space(text))
            << label;
    }
}

TEST(Scripts, AFolderWithQuotesStaysOneLiteral) {
    // The folder can never close the literal and append a command.
    const std::string script =
        engine::record_script(platform::text_path("C:\\x'; Remove-Item C:\\ -Recurse; '"));
    EXPECT_TRUE(script.ends_with("-Value 'C:\\x''; Remove-Item C:\\ -Recurse; ''' }"));
}

TEST(Paths, EqualityIsComponentByComponent) {
    const struct {
        const char *a, *b;
        bool equal;
    } cases[] = {
        {"C:\\Users\\a\\Programs\\Fendrake", "C:\\Users\\a\\Programs\\Fendrake\\", true},
        {"C:\\Users\\a\\Programs\\Fendrake", "C:\\Users\\\\a\\.\\Programs\\Fendrake", true},
        {"C:\\Users\\a/Programs/Fendrake", "C:\\Users\\a\\Programs\\Fendrake", true},
        {"c:\\Users\\a\\Programs\\Fendrake", "C:\\Users\\a\\Programs\\Fendrake", true},
        {"C:\\Users\\a\\Programs\\fendrake", "C:\\Users\\a\\Programs\\Fendrake", false},
        {"C:\\Users\\a\\Programs\\Fendrake\\..", "C:\\Users\\a\\Programs", false},
        {"/home/a/Programs/Fendrake", "home/a/Programs/Fendrake", false},
        {"/home/a/Programs/Fendrake/", "/home/a//Programs/./Fendrake", true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(engine::same_path(platform::text_path(c.a), platform::text_path(c.b)), c.equal)
            << c.a << " vs " << c.b;
}
