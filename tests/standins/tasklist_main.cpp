// Stand-in for tasklist on POSIX. Takes exactly the command line the setup
// program uses (/FI "IMAGENAME eq <name>" /FO CSV /NH) and prints one CSV
// line per process in /proc whose image name equals <name> without regard
// to ASCII case, or the informational sentence when none does. Like a
// user's session, it lists only processes that run with the same
// FENDRAKE_REGISTRY (when set), so that tests side by side do not see each
// other's products.
//
// Knobs:
//   FENDRAKE_TASKLIST_EXTRA  text printed before the real lines; the escapes
//                            \n \r \t \\ are understood
//   FENDRAKE_TASKLIST_LF=1   bare LF line ends instead of CR LF
//   FENDRAKE_TASKLIST_LOG    file to which the arguments are appended
#include "file_registry.h"
#include "process_list.h"
#include "standin_common.h"

#include <string>
#include <unistd.h>

namespace {

constexpr std::string_view name_filter = "IMAGENAME eq ";

std::string unescape(std::string_view text) {
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        switch (text[++i]) {
        case 'n':
            out += '\n';
            break;
        case 'r':
            out += '\r';
            break;
        case 't':
            out += '\t';
            break;
        case '\\':
            out += '\\';
            break;
        default:
            out += '\\', out += text[i];
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv) {
    standin::append_to_log("FENDRAKE_TASKLIST_LOG", standin::quoted_arguments(argc, argv));
    const bool expected = argc == 6 && std::string_view(argv[1]) == "/FI" &&
                          std::string_view(argv[2]).starts_with(name_filter) &&
                          std::string_view(argv[3]) == "/FO" &&
                          std::string_view(argv[4]) == "CSV" && std::string_view(argv[5]) == "/NH";
    if (!expected) {
        standin::write_all(STDERR_FILENO, "ERROR: Invalid argument/option.\r\n");
        return 1;
    }
    const std::string_view wanted = std::string_view(argv[2]).substr(name_filter.size());
    const std::string line_end = standin::flag_knob("FENDRAKE_TASKLIST_LF") ? "\n" : "\r\n";

    std::string out = unescape(standin::knob("FENDRAKE_TASKLIST_EXTRA").value_or(""));
    bool any = false;
    for (const auto& process : process_list::processes()) {
        if (!file_registry::equal_ignoring_case(process.image_name, wanted))
            continue;
        any = true;
        out += "\"" + process.image_name + "\",\"" + std::to_string(process.pid) +
               "\",\"Console\",\"1\",\"10,000 K\"" + line_end;
    }
    if (!any)
        out += "INFO: No tasks are running which match the specified criteria." + line_end;
    return standin::write_all(STDOUT_FILENO, out) ? 0 : 1;
}
