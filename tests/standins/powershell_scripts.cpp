#include "powershell_scripts.h"

namespace powershell_scripts {
namespace {

// The scripts' fixed texts, kept here apart from the setup program's own
// copies so that a change on either side shows as an unrecognised script.
// The lookup and the version script run inside a script block whose output
// is printed in ASCII (each line's other characters and "%" as %XXXX).
constexpr std::string_view ascii_head = "& { ";
constexpr std::string_view ascii_tail =
    R"ps( } | ForEach-Object { $s = [string]$_; -join @(for ($i = 0; $i -lt $s.Length; $i++) { $c = [int]$s[$i]; if ($c -ge 32 -and $c -le 126 -and $c -ne 37) { $s[$i] } else { '%{0:X4}' -f $c } }) })ps";
// The scripts' fixed texts, kept here apart from the setup program's own
// copies so that a change on either side shows as an unrecognised script.
constexpr std::string_view search_head = "$p = ";
// The text itself contains `)"`, which would end a raw string without a delimiter, hence the `ps`.
constexpr std::string_view search_tail =
    R"ps(; $uk = Get-ChildItem 'HKCU:\Software\Microsoft\Windows\CurrentVersion\Uninstall' -ErrorAction SilentlyContinue | Where-Object { "$((Get-ItemProperty $_.PSPath).DisplayName)" -like ($p + ' *') } | Select-Object -First 1)ps";
constexpr std::string_view lookup_tail =
    R"ps(; if ($uk) { (Get-ItemProperty ('HKCU:\Software\' + $uk.PSChildName) -ErrorAction SilentlyContinue).InstallLocation })ps";
constexpr std::string_view record_middle =
    R"ps(; if ($uk) { $k = 'HKCU:\Software\' + $uk.PSChildName; if (-not (Test-Path $k)) { $null = New-Item -Path $k }; Set-ItemProperty -Path $k -Name InstallLocation -Value )ps";
constexpr std::string_view record_tail = " }";
constexpr std::string_view version_head = "(Get-Item -LiteralPath ";
constexpr std::string_view version_tail = ").VersionInfo.ProductVersion";

constexpr std::string_view expected_display_name = "Fendrake Tweaks";

// Bytes of the single-quote character at `i`, or 0 when there is none.
std::size_t quote_at(std::string_view text, std::size_t i) {
    if (i < text.size() && text[i] == '\'')
        return 1;
    // The bound comes first because text[i + 2] is read below; a character cut off by the end of
    // the text counts as no quote.
    if (i + 3 <= text.size() && text.substr(i, 2) == "\xE2\x80") {
        const unsigned char last = static_cast<unsigned char>(text[i + 2]);
        if (last >= 0x98 && last <= 0x9B) // U+2018 to U+201B
            return 3;
    }
    return 0;
}

// Consumes `fixed` from the front of `rest`.
bool take(std::string_view& rest, std::string_view fixed) {
    if (!rest.starts_with(fixed))
        return false;
    rest.remove_prefix(fixed.size());
    return true;
}

std::optional<std::string> take_literal(std::string_view& rest) {
    auto literal = read_literal(rest);
    if (!literal)
        return std::nullopt;
    rest.remove_prefix(literal->length);
    return std::move(literal->value);
}

// The two statements of the uninstall-entry search; leaves the rest.
std::optional<std::string> take_search(std::string_view& rest) {
    if (!take(rest, search_head))
        return std::nullopt;
    auto name = take_literal(rest);
    // Compared after unquoting and with regard to case, although the script's own -like ignores
    // case.
    if (!name || *name != expected_display_name || !take(rest, search_tail))
        return std::nullopt;
    return name;
}

} // namespace

std::optional<Literal> read_literal(std::string_view text) {
    std::size_t i = quote_at(text, 0);
    if (i == 0)
        return std::nullopt;
    std::string value;
    while (i < text.size()) {
        const std::size_t quote = quote_at(text, i);
        if (quote == 0) {
            value += text[i++];
            continue;
        }
        const std::size_t second = quote_at(text, i + quote);
        if (second == 0)
            return Literal{std::move(value), i + quote};
        // The two quotes may differ in size, 1 byte for ' and 3 for a curly one, so both sizes are
        // added to step over the pair.
        value += text.substr(i + quote, second);
        i += quote + second;
    }
    return std::nullopt; // never closed
}

std::optional<Script> recognise(std::string_view script) {
    std::string_view rest = script;
    if (take(rest, ascii_head)) {
        if (!rest.ends_with(ascii_tail))
            return std::nullopt;
        rest.remove_suffix(ascii_tail.size());
        if (take(rest, version_head)) {
            auto path = take_literal(rest);
            if (path && rest == version_tail)
                return Version{std::move(*path)};
            return std::nullopt;
        }
        auto name = take_search(rest);
        if (name && rest == lookup_tail)
            return Lookup{std::move(*name)};
        return std::nullopt;
    }
    auto name = take_search(rest);
    if (!name || !take(rest, record_middle))
        return std::nullopt;
    auto folder = take_literal(rest);
    if (folder && rest == record_tail)
        return Record{std::move(*name), std::move(*folder)};
    return std::nullopt;
}

} // namespace powershell_scripts
