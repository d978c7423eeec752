// System DLLs that the loader does not already hold as known DLLs. Named in
// the import table, such a DLL would be looked for first in the program's own
// folder (a Downloads folder where any page can drop a file) before main
// runs. So the program imports known DLLs only and loads every other system
// DLL here, at run time, from the system folder alone.
#pragma once

#include <windows.h>

namespace platform::win32 {

// A function of a system DLL, or null when the DLL or the function is not
// there. The DLL stays loaded for the rest of the process.
template <typename Function> Function system_function(const wchar_t* dll, const char* name) {
    const HMODULE module = LoadLibraryExW(dll, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32);
    return module
               ? reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)))
               : nullptr;
}

} // namespace platform::win32
