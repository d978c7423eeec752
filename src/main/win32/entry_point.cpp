// Linked with -municode: the runtime splits the UTF-16 command line, so no
// argument ever passes through the ANSI code page.
#include "main/modes.h"

int wmain(int argc, wchar_t** argv) {
    return entry::program_main(argc, argv);
}
