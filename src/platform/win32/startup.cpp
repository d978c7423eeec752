// What the process settles before anything else runs.
#include "platform/platform.h"

#include <windows.h>

namespace platform {

void prepare_process() {
    // A DLL planted beside the program (a Downloads folder) or in the current
    // folder must never load in its place: DLLs come from System32 only.
    SetDefaultDllDirectories(LOAD_LIBRARY_SEARCH_SYSTEM32);
}

} // namespace platform
