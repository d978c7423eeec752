/*
 * Builds typed knobs, the quoted argument line and the pause from the standard library, with knob
 * and write_err as its only ties to the platform, so one copy serves both.
 */
#include "standin_common.h"

#include <charconv>
#include <chrono>
#include <cstdio>
#include <thread>

namespace standin {

std::optional<std::int64_t> number_knob(const char* name) {
    const auto text = knob(name);
    if (!text || text->empty())
        return std::nullopt;
    std::int64_t value = 0;
    const char* end = text->data() + text->size();
    const auto [stop, error] = std::from_chars(text->data(), end, value);
    // Reading must use up the whole text: "25" gives 25, while "25ms", "+25", " 25" and a number
    // beyond 64 bits give the note and nothing.
    if (error != std::errc() || stop != end) {
        write_err("stand-in: ignoring " + std::string(name) + "=" + *text +
                  " (not a whole number)\n");
        return std::nullopt;
    }
    return value;
}

bool flag_knob(const char* name) {
    return knob(name) == "1";
}

std::string quoted_arguments(const std::vector<std::string>& args) {
    std::string line;
    // Starts at 1 because args[0] is the program's name; a program run without arguments gives an
    // empty line.
    for (std::size_t i = 1; i < args.size(); ++i) {
        if (i > 1)
            line += ' ';
        line += '"';
        line += args[i];
        line += '"';
    }
    return line;
}

std::string quoted_arguments(int argc, char** argv) {
    return quoted_arguments(std::vector<std::string>(argv, argv + argc));
}

void sleep_ms(std::int64_t milliseconds) {
    if (milliseconds > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

} // namespace standin
