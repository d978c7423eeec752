/*
 * Checks that the three PowerShell scripts are recognised only in their exact wording, and that
 * quoted literals and ASCII-printed answers follow PowerShell's rules. The script texts are
 * spelled out again here instead of being shared with the recogniser, so a change on one side
 * alone makes a test fail. Whole scripts are assembled from shared pieces, and the rejection cases
 * are small departures from those same pieces. Literal reading is also tested by itself, since
 * both the record and the version script depend on where a literal ends.
 */
#include "powershell_scripts.h"
#include "printed_answer.h"

#include <gtest/gtest.h>

namespace {

using namespace powershell_scripts;

// The scripts as the setup program builds them, with `folder` quoted by the
// caller (so that the tests can also send badly quoted literals).
const std::string search =
    R"ps($p = 'Fendrake Tweaks'; $uk = Get-ChildItem 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall' -ErrorAction SilentlyContinue | Where-Object { "$((Get-ItemProperty $_.PSPath).DisplayName)" -like ($p + ' *') } | Select-Object -First 1)ps";
// The lookup and the version script print their answers in ASCII.
const std::string ascii_tail =
    R"ps( } | ForEach-Object { $s = [string]$_; -join @(for ($i = 0; $i -lt $s.Length; $i++) { $c = [int]$s[$i]; if ($c -ge 32 -and $c -le 126 -and $c -ne 37) { $s[$i] } else { '%{0:X4}' -f $c } }) })ps";
const std::string bare_lookup =
    search +
    R"ps(; if ($uk) { (Get-ItemProperty ('HKCU:\Software\' + $uk.PSChildName) -ErrorAction SilentlyContinue).InstallLocation })ps";
// Built from the strings above during dynamic initialisation, which runs in order of definition
// within a file, so it must stay below them.
const std::string lookup = "& { " + bare_lookup + ascii_tail;
// Carries no "& { " wrapper, unlike the other two, so `recognise` handles it in the branch after
// the wrapped scripts.
std::string record(const std::string& quoted) {
    return search +
           R"ps(; if ($uk) { $k = 'HKCU:\Software\' + $uk.PSChildName; if (-not (Test-Path $k)) { $null = New-Item -Path $k }; Set-ItemProperty -Path $k -Name InstallLocation -Value )ps" +
           quoted + " }";
}
std::string bare_version(const std::string& quoted) {
    return "(Get-Item -LiteralPath " + quoted + ").VersionInfo.ProductVersion";
}
std::string version(const std::string& quoted) {
    return "& { " + bare_version(quoted) + ascii_tail;
}

TEST(ReadLiteral, UndoublesEachOfTheFiveQuotesAndStopsAtALoneOne) {
    struct Case {
        std::string text, value;
        // Counted in UTF-8 bytes, not characters: a curly quote takes three, so 'O’’Brien' is 1 +
        // 1 + 6 + 5 + 1 = 14.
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
    // In "'ends with pair''" the last two quotes are read as one escaped quote, which leaves
    // nothing to close the literal. The two-byte case is a curly quote cut short, which must not
    // be read past its end.
    for (const char* bad : {"", "abc", "'never closed", "'ends with pair''", "\xE2\x80"})
        EXPECT_FALSE(read_literal(bad)) << bad;
}

TEST(Recognise, TheThreeScriptsWithTheirLiterals) {
    const auto found = recognise(lookup);
    ASSERT_TRUE(found && std::holds_alternative<Lookup>(*found));
    EXPECT_EQ(std::get<Lookup>(*found).display_name, "Fendrake Tweaks");

    // The run of three quotes at the end is read from the left: the curly pair yields one ’, then
    // the straight quote stands alone and closes.
    const auto recorded = recognise(record("'D:\\Apps\\it''s \u2019\u2019x\u2019\u2019'"));
    ASSERT_TRUE(recorded && std::holds_alternative<Record>(*recorded));
    EXPECT_EQ(std::get<Record>(*recorded).folder, "D:\\Apps\\it's \u2019x\u2019");

    const auto queried = recognise(version("'/tmp/a b/Fendrake Tweaks.exe'"));
    ASSERT_TRUE(queried && std::holds_alternative<Version>(*queried));
    EXPECT_EQ(std::get<Version>(*queried).path, "/tmp/a b/Fendrake Tweaks.exe");
}

TEST(Recognise, AnythingElseIsNotRecognised) {
    std::string other_name = lookup;
    // 15 is the length of "Fendrake Tweaks"; the script stays well formed and only the name
    // differs.
    other_name.replace(other_name.find("Fendrake Tweaks"), 15, "Fendrake Tweak");
    std::string lower_name = lookup;
    lower_name.replace(lower_name.find("Fendrake Tweaks"), 15, "fendrake tweaks");
    std::string double_space = lookup;
    // The first "; $uk" directly follows the name literal, so the extra space breaks the fixed
    // text of the search.
    double_space.replace(double_space.find("; $uk"), 5, ";  $uk");
    const std::string cases[] = {
        "",
        "Get-Process",
        lookup + " ",
        lookup + "; Remove-Item x",
        search,
        // Printing its answer as it is, or in another form; a record that
        // prints.
        bare_lookup,
        bare_version("'/a'"),
        "& { " + bare_lookup + " } | ForEach-Object { [string]$_ }",
        "& { " + record("'/a'") + ascii_tail,
        "[Console]::OutputEncoding = [System.Text.UTF8Encoding]::new($false); " + lookup,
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

// Printable ASCII runs from 0x20 to 0x7E, hence "~" stays and 0x7F is escaped. "%" is escaped too,
// so a "%" in the output can only start an escape. Code units are UTF-16, so U+1D11E comes out as
// its surrogate pair, D834 and DD1E.
TEST(PrintedInAscii, EveryOtherCodeUnitAndTheEscapeAsHex) {
    const struct {
        std::string text, printed;
    } cases[] = {
        {"C:\\Apps\\Fendrake Tweaks", "C:\\Apps\\Fendrake Tweaks"},
        {"Jos\u00E9\u2019s 100%", "Jos%00E9%2019s 100%0025"},
        {"\U0001D11E", "%D834%DD1E"},
        {"a\r\n\tb~\x7F", "a%000D%000A%0009b~%007F"},
        {"\xFF", "%FFFD"}, // not UTF-8: as .NET would have read it
    };
    for (const auto& c : cases)
        EXPECT_EQ(printed_in_ascii(c.text), c.printed) << c.text;
}

} // namespace
