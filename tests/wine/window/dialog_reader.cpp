// Waits for a top-level window titled as the first argument and prints what
// can be read of it: one line per child window, "class: text". Ends with 1
// when no such window appears within 60 seconds.
#include <windows.h>

#include <cstdio>
#include <string>

namespace {

BOOL CALLBACK print_child(HWND child, LPARAM) {
    wchar_t class_name[64] = {};
    GetClassNameW(child, class_name, 64);
    std::wstring text(GetWindowTextLengthW(child) + 1, L'\0');
    text.resize(GetWindowTextW(child, text.data(), int(text.size())));
    if (text.empty())
        return TRUE;
    for (wchar_t& c : text)
        if (c == L'\r' || c == L'\n')
            c = L' ';
    // UTF-8 out, whatever the console's code page.
    std::string line;
    line.resize(WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), nullptr, 0, nullptr,
                                    nullptr));
    WideCharToMultiByte(CP_UTF8, 0, text.c_str(), int(text.size()), line.data(), int(line.size()),
                        nullptr, nullptr);
    std::printf("%ls: %s\n", class_name, line.c_str());
    return TRUE;
}

} // namespace

int wmain(int argc, wchar_t** argv) {
    if (argc < 2)
        return 2;
    for (int waited = 0; waited < 60000; waited += 50) {
        if (HWND window = FindWindowW(nullptr, argv[1])) {
            EnumChildWindows(window, print_child, 0);
            return 0;
        }
        Sleep(50);
    }
    return 1;
}
