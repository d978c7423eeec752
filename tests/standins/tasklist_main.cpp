// Stand-in for tasklist. Takes exactly the command line the setup program
// uses (/FI "IMAGENAME eq <name>" /FO CSV /NH) and prints one CSV line per
// process whose image name equals <name> without regard to ASCII case, or
// the informational sentence when none does. The processes come from /proc
// on POSIX and from a process snapshot on Windows (process_list.h). On
// POSIX, like a user's session, it lists only processes that run with the
// same FENDRAKE_REGISTRY (when set), so that tests side by side do not see
// each other's products.
//
// Knobs:
//   FENDRAKE_TASKLIST_EXTRA  text printed before the real lines; the escapes
//                            \n \r \t \\ are understood
//   FENDRAKE_TASKLIST_LF=1   bare LF line ends instead of CR LF
//   FENDRAKE_TASKLIST_LOG    file to which the arguments are appended
#include "file_registry.h"
#include "process_list.h"
#include "standin_common.h"
#include "standin_entry.h"

#include <string>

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

int standin_main(const std::vector<std::string>& args) {
    standin::append_to_log("FENDRAKE_TASKLIST_LOG", standin::quoted_arguments(args));
    const bool expected = args.size() == 6 && args[1] == "/FI" &&
                          args[2].starts_with(name_filter) && args[3] == "/FO" &&
                          args[4] == "CSV" && args[5] == "/NH";
    if (!expected) {
        standin::write_err("ERROR: Invalid argument/option.\r\n");
        return 1;
    }
    const std::string_view wanted = std::string_view(args[2]).substr(name_filter.size());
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
    return standin::write_out(out) ? 0 : 1;
}
