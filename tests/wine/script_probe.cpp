// Runs one of the setup program's scripts as the program does (its script
// texts, its script runner, its decoding of an answer printed in ASCII) and
// prints what came back, as UTF-8 with no line end, or what PowerShell
// printed after "malformed: " when that was not the scripts' ASCII:
//   script_probe.exe lookup | record FOLDER | version FILE | language | temp
// (language prints the language mode PowerShell runs the scripts in; temp
// runs no script and prints the temporary folder as the program finds it).
// The system folder's powershell.exe answers: under Wine the real engine.
#include "engine/install_folder.h"
#include "engine/script_runner.h"
#include "platform/platform.h"

#include <cstdio>
#include <string>
#include <windows.h>

int wmain(int argc, wchar_t** argv) {
    const std::wstring mode = argc > 1 ? argv[1] : L"";
    if (mode == L"temp" && argc == 2) {
        const auto temp = platform::temp_folder();
        const std::string text = temp ? platform::path_text(*temp) : "<none>";
        std::fwrite(text.data(), 1, text.size(), stdout);
        return 0;
    }
    std::string script;
    if (mode == L"lookup" && argc == 2)
        script = engine::lookup_script();
    else if (mode == L"record" && argc == 3)
        script = engine::record_script(platform::Path(argv[2]));
    else if (mode == L"version" && argc == 3)
        script = engine::version_script(platform::Path(argv[2]));
    else if (mode == L"language" && argc == 2)
        script = "$ExecutionContext.SessionState.LanguageMode";
    else
        return 2;
    std::string out = engine::run_powershell(script);
    if (mode == L"lookup" || mode == L"version") {
        const auto decoded = engine::decode_printed_ascii(out);
        out = decoded ? *decoded : "malformed: " + out;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    return 0;
}
