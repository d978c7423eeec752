#include "engine/running_product.h"

#include "engine/names.h"
#include "platform/platform.h"
#include "text/text.h"

#include <chrono>
#include <cstddef>
#include <thread>
#include <vector>

namespace engine {
namespace {

using namespace std::chrono_literals;

constexpr auto poll_interval = 400ms;
constexpr auto settle_time = 800ms;

std::string_view strip_quotes(std::string_view field) {
    while (!field.empty() && field.front() == '"')
        field.remove_prefix(1);
    while (!field.empty() && field.back() == '"')
        field.remove_suffix(1);
    return field;
}

// An optional "+", then one or more digits, fitting in 32 bits unsigned.
std::optional<std::uint32_t> parse_process_id(std::string_view s) {
    if (!s.empty() && s.front() == '+')
        s.remove_prefix(1);
    return text::decimal_u32(s);
}

std::vector<std::string_view> split(std::string_view line, std::string_view separator) {
    std::vector<std::string_view> fields;
    for (std::size_t at; (at = line.find(separator)) != std::string_view::npos;) {
        fields.push_back(line.substr(0, at));
        line.remove_prefix(at + separator.size());
    }
    fields.push_back(line);
    return fields;
}

bool line_shows_other_process(std::string_view line, std::uint32_t own_pid) {
    const auto fields = split(line, "\",\"");
    if (fields.size() < 2)
        return false;
    if (!text::equal_ignoring_ascii_case(strip_quotes(fields[0]), names::product_executable))
        return false;
    const auto pid = parse_process_id(strip_quotes(fields[1]));
    return pid && *pid != own_pid;
}

} // namespace

bool tasklist_shows_other_process(std::string_view output, std::uint32_t own_pid) {
    while (!output.empty()) {
        const std::size_t end = output.find('\n');
        std::string_view line = output.substr(0, end);
        // The last line may lack a newline; npos + 1 would wrap to 0, remove nothing and loop for
        // ever.
        output.remove_prefix(end == std::string_view::npos ? output.size() : end + 1);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        if (line_shows_other_process(line, own_pid))
            return true;
    }
    return false;
}

std::vector<std::string> tasklist_arguments(const std::optional<std::string>& user) {
    std::vector<std::string> args{"/FI", "IMAGENAME eq " + std::string(names::product_executable)};
    if (user) {
        args.push_back("/FI");
        args.push_back("USERNAME eq " + *user);
    }
    for (const char* rest : {"/FO", "CSV", "/NH"})
        args.emplace_back(rest);
    return args;
}

bool is_product_running() {
    const auto out = platform::run_tool(platform::Tool::tasklist,
                                        tasklist_arguments(platform::current_user_name()));
    if (!out)
        return false;
    return tasklist_shows_other_process(text::utf8_lossy(*out), platform::process_id());
}

platform::Path quit_signal_path() {
    const auto app_data = platform::env_path("APPDATA");
    const platform::Path data_folder = app_data
                                           ? *app_data / platform::text_path(names::display_name)
                                           : platform::text_path(names::display_name);
    return data_folder / platform::text_path(names::quit_signal_file);
}

namespace {

// The identity of the quit signal written as a new file, nothing when it was
// not.
std::optional<platform::FileIdentity> write_quit_signal() {
    const auto signal = quit_signal_path();
    platform::create_folders(signal.parent());
    // Written inside the data folder held as itself: a link at its name
    // (which could lead anywhere, and elevated, anywhere at all) gets nothing.
    const auto folder = platform::hold_folder(signal.parent());
    static constexpr char one = '1';
    return folder ? folder->write_new_file(signal.file_name(), std::as_bytes(std::span(&one, 1)))
                  : std::nullopt;
}

// Deletes the quit signal only while it is still the file this run wrote.
void remove_quit_signal(const platform::FileIdentity& written) {
    const auto signal = quit_signal_path();
    if (const auto folder = platform::hold_folder(signal.parent()))
        folder->delete_file_if(signal.file_name(), written);
}

} // namespace

std::expected<void, std::string> close_running_product(std::chrono::milliseconds limit) {
    const auto written = write_quit_signal();

    const auto start = std::chrono::steady_clock::now();
    const auto time_is_up = [&] { return std::chrono::steady_clock::now() - start >= limit; };
    while (!time_is_up()) {
        if (!is_product_running()) {
            std::this_thread::sleep_for(settle_time);
            return {};
        }
        std::this_thread::sleep_for(poll_interval);
    }
    // Only the file this run wrote: one the product or anyone else has put
    // at the name since is not ours to delete.
    if (written)
        remove_quit_signal(*written);
    return std::unexpected(std::string(names::product_still_open));
}

} // namespace engine
