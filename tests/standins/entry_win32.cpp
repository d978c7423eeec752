// The wide entry: arguments exactly as the C runtime splits the command
// line, turned into UTF-8.
#include "standin_entry.h"
#include "win32_text.h"

int wmain(int argc, wchar_t** argv) {
    std::vector<std::string> args;
    for (int i = 0; i < argc; ++i)
        args.push_back(win32_text::narrow(argv[i]));
    return standin_main(args);
}
