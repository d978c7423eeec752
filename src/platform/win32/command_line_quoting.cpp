/*
 * Turns separate arguments into the one string a Windows process receives and splits again itself.
 * The program is quoted plainly, and each argument goes through quote_argument after a single
 * space.
 */
#include "platform/win32/command_line_quoting.h"

namespace platform::win32 {

std::wstring quote_argument(std::wstring_view argument) {
    if (!argument.empty() && argument.find_first_of(L" \t\n\v\"") == std::wstring_view::npos)
        return std::wstring(argument);
    std::wstring quoted = L"\"";
    // Held back until the next character shows whether they need doubling: one backslash before a
    // quote becomes three, then the quote.
    std::size_t backslashes = 0;
    for (const wchar_t c : argument) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are literal unless a quote follows them.
        quoted.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        quoted.push_back(c);
    }
    // The closing quote comes next; undoubled, a trailing backslash would escape it.
    quoted.append(backslashes * 2, L'\\');
    quoted.push_back(L'"');
    return quoted;
}

std::wstring command_line_for(std::wstring_view program, const std::vector<std::wstring>& args) {
    std::wstring line = L"\"";
    line.append(program);
    line.push_back(L'"');
    for (const std::wstring& argument : args) {
        line.push_back(L' ');
        line.append(quote_argument(argument));
    }
    return line;
}

} // namespace platform::win32
