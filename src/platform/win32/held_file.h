// The one patience rule for files the program writes and then starts or
// loads (the package, the relaunch copy, the web view's loader DLL): a
// scanner that reads such a file the moment it appears holds it for seconds
// and answers others with a sharing violation or a denied access.
#pragma once

#include "platform/platform.h"

#include <windows.h>

namespace platform::win32 {

// Calls `attempt` until it gives something, or fails with another error
// than a sharing violation or a denied access, or holder_patience has
// passed. The last error is the attempt's own.
template <class Attempt> auto patiently(Attempt attempt) {
    const ULONGLONG until = GetTickCount64() + ULONGLONG(holder_patience.count());
    for (;;) {
        auto result = attempt();
        const DWORD error = GetLastError();
        if (result || (error != ERROR_SHARING_VIOLATION && error != ERROR_ACCESS_DENIED) ||
            GetTickCount64() >= until)
            return result;
        Sleep(50);
        SetLastError(error);
    }
}

} // namespace platform::win32
