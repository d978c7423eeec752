// Building a Windows command line from separate arguments.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace platform::win32 {

// One argument quoted so that CommandLineToArgvW and the C runtime both give
// it back unchanged: left bare when it is not empty and holds no space, tab,
// line break or quote; otherwise in quotes, with every backslash run before a
// quote (or before the closing quote) doubled and each quote escaped.
std::wstring quote_argument(std::wstring_view argument);

// The command line for a program and its arguments. The program's path is
// put in quotes as it is: a Windows file name cannot hold a quote, and the
// first word is read without backslash escapes.
std::wstring command_line_for(std::wstring_view program, const std::vector<std::wstring>& args);

} // namespace platform::win32
