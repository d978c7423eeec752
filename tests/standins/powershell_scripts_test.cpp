#include "powershell_scripts.h"

#include <gtest/gtest.h>

namespace {

using namespace powershell_scripts;

// The scripts as the setup program builds them, with `folder` quoted by the
// caller (so that the tests can also send badly quoted literals).
const std::string utf8_output =
    "[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false); ";
const std::string search =
    utf8_output +
    R"ps($p = 'Fendrake Tweaks'; $uk = Get-ChildItem 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall' -ErrorAction SilentlyContinue | Where-Object { "$((Get-ItemProperty $_.PSPath).DisplayName)" -like ($p + ' *') } | Select-Object -First 1)ps";
const std::string lookup =
    search +
    R"ps(; if ($uk) { (Get-ItemProperty ('HKCU:\Software\' + $uk.PSChildName) -ErrorAction SilentlyContinue).InstallLocation })ps";
std::string record(const std::string& quoted) {
    return search +
           R"ps(; if ($uk) { $k = 'HKCU:\Software\' + $uk.PSChildName; if (-not (Test-Path $k)) { $null = New-Item -Path $k }; Set-ItemProperty -Path $k -Name InstallLocation -Value )ps" +
           quoted + " }";
}
std::string version(const std::string& quoted) {
    return utf8_output + "(Get-Item -LiteralPath " + quoted + ").VersionInfo.ProductVersion";
}

TEST(ReadLiteral, UndoublesEachOfTheFiveQuotesAndStopsAtALoneOne) {
    struct Case {
        std::string text, value;
        std::size_t length;
    } cases[] = {
        {"''", "", 2},
        {"''''", "'", 4},
        {"'it''s' rest", "it's", 7},
        {"'O\u2019\u2019Brien'", "O\u2019Brien", 14},
        {"'\u2018\u2018a\u2019\u2019 \u201A\u201Ab\u201B\u201B'", "\u2018a\u2019 \u201Ab\u201B",
         29},
        // Any quote character closes, and a pair yields its second character.
        {"'a\u2019 + 1", "a", 5},
        {"\u2018a'", "a", 5},
        {"'a'\u2019b'", "a\u2019b", 8},
    };
    for (const Case& c : cases) {
        const auto literal = read_literal(c.text);
        ASSERT_TRUE(literal) << c.text;
        EXPECT_EQ(literal->value, c.value) << c.text;
        EXPECT_EQ(literal->length, c.length) << c.text;
    }
    for (const char* bad : {"", "abc", "'never closed", "'ends with pair''", "\xE2\x80"})
        EXPECT_FALSE(read_literal(bad)) << bad;
}

TEST(Recognise, TheThreeScriptsWithTheirLiterals) {
    const auto found = recognise(lookup);
    ASSERT_TRUE(found && std::holds_alternative<Lookup>(*found));
    EXPECT_EQ(std::get<Lookup>(*found).display_name, "Fendrake Tweaks");

    const auto recorded = recognise(record("'D:\\Apps\\it''s \u2019\u2019x\u2019\u2019'"));
    ASSERT_TRUE(recorded && std::holds_alternative<Record>(*recorded));
    EXPECT_EQ(std::get<Record>(*recorded).folder, "D:\\Apps\\it's \u2019x\u2019");

    const auto queried = recognise(version("'/tmp/a b/Fendrake Tweaks.exe'"));
    ASSERT_TRUE(queried && std::holds_alternative<Version>(*queried));
    EXPECT_EQ(std::get<Version>(*queried).path, "/tmp/a b/Fendrake Tweaks.exe");
}

TEST(Recognise, AnythingElseIsNotRecognised) {
    std::string other_name = lookup;
    other_name.replace(other_name.find("Fendrake Tweaks"), 15, "Fendrake Tweak");
    std::string lower_name = lookup;
    lower_name.replace(lower_name.find("Fendrake Tweaks"), 15, "fendrake tweaks");
    std::string double_space = lookup;
    double_space.replace(double_space.find("; $uk"), 5, ";  $uk");
    const std::string cases[] = {
        "",
        "Get-Process",
        lookup + " ",
        lookup + "; Remove-Item x",
        search,
        // Without the first statement, or with another encoding.
        lookup.substr(utf8_output.size()),
        version("'/a'").substr(utf8_output.size()),
        "[Console]::OutputEncoding = [System.Text.Encoding]::UTF8; " +
            lookup.substr(utf8_output.size()),
        other_name,
        lower_name,
        double_space,
        // A lone quote ends the literal early: what follows is script, not text.
        record("'D:\\x' }; Remove-Item -Recurse C:\\ ; '"),
        record("'D:\\O\u2019Brien'"),
        record("'unclosed"),
        version("'/a'b'"),
        version("'/a'") + "\r\n",
    };
    for (const std::string& script : cases)
        EXPECT_FALSE(recognise(script)) << script;
}

} // namespace
