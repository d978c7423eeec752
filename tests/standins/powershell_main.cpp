// Stand-in for powershell.exe. Takes exactly the command line the setup
// program uses, decodes the script, logs it and carries out the three
// scripts it knows against the file registry and the demo product's version
// marker (registry.h, version_query.h). The Linux build's alone: the Windows
// build's tests run the real PowerShell under Wine. Any other script
// fails as a script error would: a message on stderr, nothing on stdout,
// exit status 1.
//
// Knobs:
//   FENDRAKE_REGISTRY      root folder of the file registry
//   FENDRAKE_PS_LOG        file to which each decoded script is appended
//   FENDRAKE_PS_MODE       silent | stderr | invalid-utf8 | crlf-blank | flood
//   FENDRAKE_PS_DELAY_MS   wait this long before answering
#include "encoded_command.h"
#include "file_registry.h"
#include "powershell_scripts.h"
#include "printed_answer.h"
#include "registry.h"
#include "standin_common.h"
#include "standin_entry.h"
#include "standin_names.h"
#include "version_query.h"

#include <algorithm>
#include <array>
#include <string>

namespace {

namespace fs = std::filesystem;
using namespace powershell_scripts;

struct Answer {
    std::string out;
    std::string err;
    int status = 0;
};

Answer failure(std::string message) {
    return {{}, std::move(message) + "\r\n", 1};
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
    return text.size() >= prefix.size() &&
           file_registry::equal_ignoring_case(text.substr(0, prefix.size()), prefix);
}

// The first uninstall entry, in registry order, whose DisplayName matches
// `display_name` + " *" without regard to case.
std::optional<std::string> find_entry(std::string_view display_name) {
    const std::string prefix = std::string(display_name) + " ";
    for (const std::string& child : registry::subkeys(standin::uninstall_root)) {
        const auto shown =
            registry::get_value(std::string(standin::uninstall_root) + "/" + child, "DisplayName");
        if (starts_with_ignoring_case(shown.value_or(""), prefix))
            return child;
    }
    return std::nullopt;
}

std::string product_key(std::string_view child) {
    return std::string(standin::software_root) + "/" + std::string(child);
}

Answer carry_out(const Lookup& lookup) {
    if (const auto reason = registry::unavailable())
        return failure("stand-in: " + *reason);
    const auto child = find_entry(lookup.display_name);
    if (!child)
        return {};
    const auto location = registry::get_value(product_key(*child), "InstallLocation");
    if (!location)
        return {};
    return {printed_in_ascii(*location) + "\r\n", {}, 0};
}

Answer carry_out(const Record& record) {
    if (const auto reason = registry::unavailable())
        return failure("stand-in: " + *reason);
    const auto child = find_entry(record.display_name);
    if (!child)
        return {};
    if (!registry::set_string(product_key(*child), "InstallLocation", record.folder))
        return failure("Set-ItemProperty : Requested registry access is not allowed.");
    return {};
}

Answer carry_out(const Version& version) {
    const auto carried = version_query::product_version(version.path);
    if (!carried)
        return failure("Get-Item : Cannot find path '" + version.path +
                       "' because it does not exist.");
    if (carried->empty())
        return {};
    return {printed_in_ascii(*carried) + "\r\n", {}, 0};
}

std::string without_line_end(std::string text) {
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r'))
        text.pop_back();
    return text;
}

// Several megabytes on both streams, interleaved, so that a reader that
// drains only one of them stalls us; the real answer comes last on stdout,
// behind nothing but blanks.
void flood(const Answer& answer) {
    const std::string blanks(64 * 1024 - 2, ' ');
    const std::string blank_chunk = blanks + "\r\n";
    std::string noise;
    while (noise.size() < 64 * 1024)
        noise += "WARNING: stand-in noise on the error stream, line after line.\r\n";
    for (int i = 0; i < 64; ++i) { // 4 MiB on each stream
        standin::write_out(blank_chunk);
        standin::write_err(noise);
    }
    standin::write_err(answer.err);
    standin::write_out(answer.out);
}

int answer_in_mode(const Answer& answer, std::string_view mode) {
    if (mode.empty()) {
        standin::write_err(answer.err);
        standin::write_out(answer.out);
        return answer.status;
    }
    if (mode == "silent")
        return 0;
    if (mode == "stderr") {
        standin::write_err(answer.out + answer.err);
        return 1;
    }
    if (mode == "invalid-utf8") {
        standin::write_err(answer.err);
        standin::write_out(without_line_end(answer.out) + "\xFF\xC3\x28\r\n");
        return answer.status;
    }
    if (mode == "crlf-blank") {
        standin::write_err(answer.err);
        standin::write_out(" \t " + without_line_end(answer.out) + "\r\n \r\n");
        return answer.status;
    }
    if (mode == "flood") {
        flood(answer);
        return answer.status;
    }
    standin::write_err("stand-in: unknown FENDRAKE_PS_MODE " + std::string(mode) + "\n");
    return 1;
}

bool expected_arguments(const std::vector<std::string>& args) {
    static constexpr std::array<std::string_view, 5> fixed = {
        "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand"};
    return args.size() == 7 && std::equal(fixed.begin(), fixed.end(), args.begin() + 1);
}

} // namespace

int standin_main(const std::vector<std::string>& args) {
    if (!expected_arguments(args)) {
        standin::write_err("stand-in powershell.exe: unexpected arguments " +
                           standin::quoted_arguments(args) + "\n");
        return 1;
    }
    const auto script = encoded_command::decode(args[6]);
    if (!script) {
        standin::write_err("Cannot process the command because the value specified with "
                           "-EncodedCommand is not properly encoded.\r\n");
        return 1;
    }
    standin::append_to_log("FENDRAKE_PS_LOG", *script);
    standin::sleep_ms(standin::number_knob("FENDRAKE_PS_DELAY_MS").value_or(0));

    // An unknown script is an error whatever the mode: nothing on stdout.
    const auto recognised = recognise(*script);
    if (!recognised) {
        standin::write_err("stand-in powershell.exe: script not recognised: " + *script + "\n");
        return 1;
    }
    const Answer answer = std::visit([](const auto& s) { return carry_out(s); }, *recognised);
    return answer_in_mode(answer, standin::knob("FENDRAKE_PS_MODE").value_or(""));
}
