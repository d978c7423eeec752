#include "engine/install_folder.h"

#include "engine/names.h"
#include "engine/script_runner.h"
#include "platform/platform.h"

#include <cctype>
#include <vector>

namespace engine {
namespace {

platform::Path programs_folder() {
    if (const auto local = platform::env_path("LOCALAPPDATA"))
        return *local / platform::text_path("Programs");
    return platform::text_path("Programs");
}

// The two statements every registry script begins with: the first
// uninstall entry whose DisplayName is the display name, a space and more.
std::string uninstall_entry_search() {
    return "$p = " + powershell_literal(names::display_name) +
           "; $uk = Get-ChildItem 'HKCU:\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall' "
           "-ErrorAction SilentlyContinue | Where-Object { "
           "\"$((Get-ItemProperty $_.PSPath).DisplayName)\" -like ($p + ' *') } | "
           "Select-Object -First 1";
}

// What a script whose answer is read printed, decoded; a malformed answer
// is no answer.
std::string answer_of(const std::string& script) {
    return decode_printed_ascii(run_powershell(script)).value_or("");
}

// What same_path compares. A path of separators alone is rooted with no parts; an empty path is
// unrooted with no parts.
struct Components {
    bool rooted = false;
    std::vector<std::string> parts;
};

// Works on the text alone, without touching the disk: "c:\Apps\\.\X\" becomes unrooted with parts
// "C:", "Apps", "X". A ".." stays as an ordinary part.
Components components(const std::string& path) {
    Components c;
    c.rooted = !path.empty() && (path[0] == '/' || path[0] == '\\');
    std::string part;
    const auto flush = [&] {
        if (!part.empty() && part != ".")
            c.parts.push_back(part);
        part.clear();
    };
    for (const char ch : path) {
        if (ch == '/' || ch == '\\')
            flush();
        else
            part += ch;
    }
    // A last component with no separator after it is still pending here.
    flush();
    // A drive letter compares without regard to case.
    if (!c.parts.empty() && c.parts[0].size() == 2 && c.parts[0][1] == ':' &&
        std::isalpha(static_cast<unsigned char>(c.parts[0][0])))
        c.parts[0][0] = static_cast<char>(std::toupper(static_cast<unsigned char>(c.parts[0][0])));
    return c;
}

} // namespace

platform::Path default_install_folder() {
    return programs_folder() / platform::text_path(names::display_name);
}

platform::Path legacy_install_folder() {
    return programs_folder() / platform::text_path(names::legacy_folder_name);
}

platform::Path product_executable_in(const platform::Path& folder) {
    return folder / platform::text_path(names::product_executable);
}

bool holds_product(const platform::Path& folder) {
    return platform::exists(product_executable_in(folder));
}

std::string lookup_script() {
    return printing_ascii(uninstall_entry_search() +
                          "; if ($uk) { (Get-ItemProperty ('HKCU:\\Software\\' + $uk.PSChildName) "
                          "-ErrorAction SilentlyContinue).InstallLocation }");
}

std::string record_script(const platform::Path& folder) {
    return uninstall_entry_search() +
           "; if ($uk) { $k = 'HKCU:\\Software\\' + $uk.PSChildName; if (-not (Test-Path $k)) { "
           "$null = New-Item -Path $k }; Set-ItemProperty -Path $k -Name InstallLocation -Value " +
           powershell_literal(platform::path_text(folder)) + " }";
}

std::string version_script(const platform::Path& file) {
    return printing_ascii("(Get-Item -LiteralPath " +
                          powershell_literal(platform::path_text(file)) +
                          ").VersionInfo.ProductVersion");
}

platform::Path find_install_folder() {
    const std::string found = answer_of(lookup_script());
    if (found.empty())
        return default_install_folder();
    const platform::Path candidate = platform::text_path(found);
    if (!holds_product(candidate))
        return default_install_folder();
    if (same_path(candidate, legacy_install_folder()))
        return default_install_folder();
    return candidate;
}

void record_install_location(const platform::Path& folder) {
    run_powershell(record_script(folder));
}

std::string read_product_version(const platform::Path& file) {
    return answer_of(version_script(file));
}

bool same_path(const platform::Path& a, const platform::Path& b) {
    const Components ca = components(platform::path_text(a));
    const Components cb = components(platform::path_text(b));
    // Comparing rooted keeps "\Apps" and "Apps" apart, as their parts are equal.
    return ca.rooted == cb.rooted && ca.parts == cb.parts;
}

} // namespace engine
