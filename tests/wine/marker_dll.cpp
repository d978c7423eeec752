// A DLL that only tells that it was loaded: on loading it appends the path of
// the process that loaded it to "<its own path>.loaded". The Wine tier copies
// it under the names of system DLLs into the folders where a planted DLL
// would be found, and then looks for such files.
#include <windows.h>

extern "C" __declspec(dllexport) int marker_present() {
    return 1;
}

BOOL WINAPI DllMain(HINSTANCE self, DWORD reason, LPVOID) {
    if (reason != DLL_PROCESS_ATTACH)
        return TRUE;
    wchar_t marker[MAX_PATH + 8], process[MAX_PATH];
    const DWORD n = GetModuleFileNameW(self, marker, MAX_PATH);
    const DWORD p = GetModuleFileNameW(nullptr, process, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return TRUE;
    lstrcpyW(marker + n, L".loaded");
    const HANDLE file = CreateFileW(marker, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE)
        return TRUE;
    char line[MAX_PATH * 3 + 2];
    int size = p > 0 && p < MAX_PATH ? WideCharToMultiByte(CP_UTF8, 0, process, int(p), line,
                                                            MAX_PATH * 3, nullptr, nullptr)
                                      : 0;
    line[size++] = '\n';
    DWORD written;
    WriteFile(file, line, DWORD(size), &written, nullptr);
    CloseHandle(file);
    return TRUE;
}
