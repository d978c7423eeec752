// The entry of the stand-ins that run on both platforms. Each defines
// standin_main; the platform's half (entry_posix.cpp, entry_win32.cpp)
// defines the real entry and hands over the arguments as UTF-8, the
// program's name first.
#pragma once

#include <string>
#include <vector>

int standin_main(const std::vector<std::string>& args);
