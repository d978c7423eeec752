// Stand-in for powershell.exe on POSIX. Takes exactly the command line the
// setup program uses, decodes the script, logs it and carries out the three
// scripts it knows against the file registry and the demo product's version
// marker. Any other script fails as a script error would: a message on
// stderr, nothing on stdout, exit status 1.
//
// Knobs:
//   FENDRAKE_REGISTRY      root folder of the file registry
//   FENDRAKE_PS_LOG        file to which each decoded script is appended
//   FENDRAKE_PS_MODE       silent | stderr | invalid-utf8 | crlf-blank | flood
//   FENDRAKE_PS_DELAY_MS   wait this long before answering
#include "encoded_command.h"
#include "file_registry.h"
#include "powershell_scripts.h"
#include "product_version.h"
#include "standin_common.h"
#include "standin_names.h"

#include <algorithm>
#include <array>
#include <string>
#include <unistd.h>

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
std::optional<std::string> find_entry(const fs::path& root, std::string_view display_name) {
    const std::string prefix = std::string(display_name) + " ";
    for (const std::string& child : file_registry::subkeys(root, standin::uninstall_root)) {
        const auto shown = file_registry::get_value(
            root, std::string(standin::uninstall_root) + "/" + child, "DisplayName");
        if (starts_with_ignoring_case(shown.value_or(""), prefix))
            return child;
    }
    return std::nullopt;
}

std::string product_key(std::string_view child) {
    return std::string(standin::software_root) + "/" + std::string(child);
}

std::optional<fs::path> registry_root() {
    return file_registry::root_from_environment();
}

Answer carry_out(const Lookup& lookup) {
    const auto root = registry_root();
    if (!root)
        return failure("stand-in: FENDRAKE_REGISTRY is not set");
    const auto child = find_entry(*root, lookup.display_name);
    if (!child)
        return {};
    const auto location = file_registry::get_value(*root, product_key(*child), "InstallLocation");
    if (!location)
        return {};
    return {*location + "\r\n", {}, 0};
}

Answer carry_out(const Record& record) {
    const auto root = registry_root();
    if (!root)
        return failure("stand-in: FENDRAKE_REGISTRY is not set");
    const auto child = find_entry(*root, record.display_name);
    if (!child)
        return {};
    if (!file_registry::set_value(*root, product_key(*child), "InstallLocation", record.folder))
        return failure("Set-ItemProperty : Requested registry access is not allowed.");
    return {};
}

Answer carry_out(const Version& version) {
    const auto carried = product_version::read_from_file(version.path);
    if (!carried)
        return failure("Get-Item : Cannot find path '" + version.path +
                       "' because it does not exist.");
    if (carried->empty())
        return {};
    return {*carried + "\r\n", {}, 0};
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
        standin::write_all(STDOUT_FILENO, blank_chunk);
        standin::write_all(STDERR_FILENO, noise);
    }
    standin::write_all(STDERR_FILENO, answer.err);
    standin::write_all(STDOUT_FILENO, answer.out);
}

int answer_in_mode(const Answer& answer, std::string_view mode) {
    if (mode.empty()) {
        standin::write_all(STDERR_FILENO, answer.err);
        standin::write_all(STDOUT_FILENO, answer.out);
        return answer.status;
    }
    if (mode == "silent")
        return 0;
    if (mode == "stderr") {
        standin::write_all(STDERR_FILENO, answer.out + answer.err);
        return 1;
    }
    if (mode == "invalid-utf8") {
        standin::write_all(STDERR_FILENO, answer.err);
        standin::write_all(STDOUT_FILENO, without_line_end(answer.out) + "\xFF\xC3\x28\r\n");
        return answer.status;
    }
    if (mode == "crlf-blank") {
        standin::write_all(STDERR_FILENO, answer.err);
        standin::write_all(STDOUT_FILENO, " \t " + without_line_end(answer.out) + "\r\n \r\n");
        return answer.status;
    }
    if (mode == "flood") {
        flood(answer);
        return answer.status;
    }
    standin::write_all(STDERR_FILENO,
                       "stand-in: unknown FENDRAKE_PS_MODE " + std::string(mode) + "\n");
    return 1;
}

bool expected_arguments(int argc, char** argv) {
    static constexpr std::array<std::string_view, 5> fixed = {
        "-NoProfile", "-NonInteractive", "-ExecutionPolicy", "Bypass", "-EncodedCommand"};
    return argc == 7 && std::equal(fixed.begin(), fixed.end(), argv + 1);
}

} // namespace

int main(int argc, char** argv) {
    if (!expected_arguments(argc, argv)) {
        standin::write_all(STDERR_FILENO, "stand-in powershell.exe: unexpected arguments " +
                                              standin::quoted_arguments(argc, argv) + "\n");
        return 1;
    }
    const auto script = encoded_command::decode(argv[6]);
    if (!script) {
        standin::write_all(STDERR_FILENO,
                           "Cannot process the command because the value specified with "
                           "-EncodedCommand is not properly encoded.\r\n");
        return 1;
    }
    standin::append_to_log("FENDRAKE_PS_LOG", *script);
    standin::sleep_ms(standin::number_knob("FENDRAKE_PS_DELAY_MS").value_or(0));

    // An unknown script is an error whatever the mode: nothing on stdout.
    const auto recognised = recognise(*script);
    if (!recognised) {
        standin::write_all(STDERR_FILENO,
                           "stand-in powershell.exe: script not recognised: " + *script + "\n");
        return 1;
    }
    const Answer answer = std::visit([](const auto& s) { return carry_out(s); }, *recognised);
    return answer_in_mode(answer, standin::knob("FENDRAKE_PS_MODE").value_or(""));
}
