// Stand-in for tasklist. Takes the command line the setup program uses
// (/FI "IMAGENAME eq <name>" [/FI "USERNAME eq <user>"] /FO CSV /NH) and
// prints one CSV line per process that every filter matches, or the
// informational sentence when none does. Filters compare without regard to
// ASCII case; a user without a domain matches the account part of
// DOMAIN\user; a process whose owner cannot be read matches no user. The processes come from /proc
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
//   FENDRAKE_TASKLIST_PROCESSES  a table of processes listed in place of the
//                            machine's: one a line, "pid<TAB>owner<TAB>image"
//                            (an empty owner cannot be read)
#include "file_registry.h"
#include "process_list.h"
#include "standin_common.h"
#include "standin_entry.h"

#include <optional>
#include <string>

namespace {

struct Filters {
    std::string image_name;
    std::optional<std::string> user;
};

// The filter's value when `filter` is "<field> eq <value>", any case.
std::optional<std::string> filter_value(std::string_view filter, std::string_view field) {
    const std::string prefix = std::string(field) + " eq ";
    if (filter.size() <= prefix.size() ||
        !file_registry::equal_ignoring_case(filter.substr(0, prefix.size()), prefix))
        return std::nullopt;
    return std::string(filter.substr(prefix.size()));
}

// Nothing when the command line is not one the setup program would give.
std::optional<Filters> parse(const std::vector<std::string>& args) {
    std::optional<std::string> image_name;
    std::optional<std::string> user;
    bool csv = false;
    bool no_header = false;
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (args[i] == "/NH") {
            no_header = true;
        } else if (args[i] == "/FO" && i + 1 < args.size() && args[i + 1] == "CSV") {
            csv = true;
            ++i;
        } else if (args[i] == "/FI" && i + 1 < args.size()) {
            const std::string& filter = args[++i];
            if (auto name = filter_value(filter, "IMAGENAME"); name && !image_name)
                image_name = std::move(name);
            else if (auto owner = filter_value(filter, "USERNAME"); owner && !user)
                user = std::move(owner);
            else
                return std::nullopt;
        } else {
            return std::nullopt;
        }
    }
    if (!image_name || !csv || !no_header)
        return std::nullopt;
    return Filters{std::move(*image_name), std::move(user)};
}

bool owned_by(const process_list::Process& process, std::string_view user) {
    if (!process.owner)
        return false;
    std::string_view owner = *process.owner;
    const std::size_t domain_end = owner.rfind('\\');
    if (user.find('\\') == std::string_view::npos && domain_end != std::string_view::npos)
        owner.remove_prefix(domain_end + 1);
    return file_registry::equal_ignoring_case(owner, user);
}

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
    const auto filters = parse(args);
    if (!filters) {
        standin::write_err("ERROR: Invalid argument/option.\r\n");
        return 1;
    }
    const std::string line_end = standin::flag_knob("FENDRAKE_TASKLIST_LF") ? "\n" : "\r\n";

    std::string out = unescape(standin::knob("FENDRAKE_TASKLIST_EXTRA").value_or(""));
    bool any = false;
    const auto table = standin::knob("FENDRAKE_TASKLIST_PROCESSES");
    for (const auto& process :
         table ? process_list::parse_table(*table) : process_list::processes()) {
        if (!file_registry::equal_ignoring_case(process.image_name, filters->image_name))
            continue;
        if (filters->user && !owned_by(process, *filters->user))
            continue;
        any = true;
        out += "\"" + process.image_name + "\",\"" + std::to_string(process.pid) +
               "\",\"Console\",\"1\",\"10,000 K\"" + line_end;
    }
    if (!any)
        out += "INFO: No tasks are running which match the specified criteria." + line_end;
    return standin::write_out(out) ? 0 : 1;
}
