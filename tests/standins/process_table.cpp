// A table of processes written by a test, in place of the machine's own.
#include "process_list.h"

#include <charconv>

namespace process_list {

std::vector<Process> parse_table(std::string_view table) {
    std::vector<Process> list;
    while (!table.empty()) {
        // A last line without a newline gives npos, which min turns into the rest of the table.
        const std::size_t end = std::min(table.find('\n'), table.size());
        std::string_view line = table.substr(0, end);
        table.remove_prefix(std::min(end + 1, table.size()));
        const std::size_t first = line.find('\t');
        // Without a first tab, first + 1 would wrap to 0 and restart the search, so npos is passed
        // on instead.
        const std::size_t second =
            first == std::string_view::npos ? first : line.find('\t', first + 1);
        if (second == std::string_view::npos)
            continue;
        std::uint32_t pid = 0;
        const auto [stop, error] = std::from_chars(line.data(), line.data() + first, pid);
        // The number must fill its field: "12x" stops early and is skipped, as is a number too
        // large for 32 bits.
        if (error != std::errc() || stop != line.data() + first)
            continue;
        const std::string_view owner = line.substr(first + 1, second - first - 1);
        list.push_back({pid, std::string(line.substr(second + 1)),
                        owner.empty() ? std::nullopt : std::optional<std::string>(owner)});
    }
    return list;
}

} // namespace process_list
