// Small helpers the stand-in programs share: their knobs (environment
// variables), their logs and raw output. The knobs, logs and output have a
// POSIX and a Win32 half (standin_io_posix.cpp, standin_io_win32.cpp); all
// texts are UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace standin {

// A knob's text; nothing when unset.
std::optional<std::string> knob(const char* name);

// A knob holding a whole number; nothing when unset, empty or not a number
// (a note goes to stderr for the last).
std::optional<std::int64_t> number_knob(const char* name);

// True when the knob is set to "1".
bool flag_knob(const char* name);

// Appends one line to the file that the knob names, when it is set. The
// line goes out in a single write so that concurrent runs do not interleave.
void append_to_log(const char* knob_name, std::string_view line);

// The program's arguments (without its name), each in double quotes,
// separated by single spaces: "/S" "/currentuser".
std::string quoted_arguments(int argc, char** argv);
std::string quoted_arguments(const std::vector<std::string>& args);

// Writes all bytes to standard output or standard error, unchanged (no
// line-end translation); false when a write fails.
bool write_out(std::string_view bytes);
bool write_err(std::string_view bytes);

// Writes all bytes to a file descriptor; false when a write fails (POSIX
// programs only).
bool write_all(int fd, std::string_view bytes);

void sleep_ms(std::int64_t milliseconds);

} // namespace standin
