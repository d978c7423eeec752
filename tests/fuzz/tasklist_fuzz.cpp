// Fuzzes the reading of tasklist's output against a plain reference of the
// rules: lines end at LF (one CR just before it dropped; a last line without
// LF keeps a CR at its end), fields split at ",",
// the first field names the product executable (ASCII case ignored), the
// second is a 32-bit process id (optional "+") other than our own.
#include "engine/running_product.h"
#include "fuzz_support.h"

#include <cstring>
#include <vector>

namespace {

std::string_view without_quotes(std::string_view s) {
    while (!s.empty() && s.front() == '"')
        s.remove_prefix(1);
    while (!s.empty() && s.back() == '"')
        s.remove_suffix(1);
    return s;
}

bool names_product(std::string_view s) {
    constexpr std::string_view product = "fendrake tweaks.exe";
    if (s.size() != product.size())
        return false;
    for (std::size_t i = 0; i < s.size(); ++i) {
        const char c = s[i] >= 'A' && s[i] <= 'Z' ? char(s[i] - 'A' + 'a') : s[i];
        if (c != product[i])
            return false;
    }
    return true;
}

std::optional<std::uint32_t> process_id(std::string_view s) {
    if (s.starts_with('+'))
        s.remove_prefix(1);
    if (s.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (const char c : s) {
        if (c < '0' || c > '9')
            return std::nullopt;
        value = value * 10 + std::uint64_t(c - '0');
        if (value > 0xFFFFFFFFu)
            return std::nullopt;
    }
    return std::uint32_t(value);
}

bool reference(std::string_view output, std::uint32_t own_pid) {
    std::vector<std::string_view> lines;
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        // Only a CR that stands just before a LF belongs to the line end.
        if (end != std::string_view::npos && line.ends_with('\r'))
            line.remove_suffix(1);
        lines.push_back(line);
        output = end == std::string_view::npos ? std::string_view() : output.substr(end + 1);
    }
    for (const std::string_view line : lines) {
        const std::size_t comma = line.find("\",\"");
        if (comma == std::string_view::npos)
            continue;
        const std::string_view rest = line.substr(comma + 3);
        const std::string_view second = rest.substr(0, rest.find("\",\""));
        if (!names_product(without_quotes(line.substr(0, comma))))
            continue;
        const auto pid = process_id(without_quotes(second));
        if (pid && *pid != own_pid)
            return true;
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::uint32_t own_pid = 0;
    if (size >= 4) {
        std::memcpy(&own_pid, data, 4);
        data += 4, size -= 4;
    }
    const std::string_view output(reinterpret_cast<const char*>(data), size);
    fuzz::check(engine::tasklist_shows_other_process(output, own_pid) == reference(output, own_pid),
                "the parser agrees with the reference rules");
    return 0;
}
