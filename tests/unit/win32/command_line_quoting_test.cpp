// The command-line quoting, checked against the system's own splitting.
#include "platform/win32/command_line_quoting.h"

#include <gtest/gtest.h>

#include <random>
#include <windows.h>

#include <shellapi.h> // after windows.h, which it needs

namespace {

using platform::win32::command_line_for;
using platform::win32::quote_argument;

// What CommandLineToArgvW makes of the line, the program name left out.
std::vector<std::wstring> split(const std::wstring& line) {
    // A failed split comes back as a single marker string rather than an empty list, because an
    // empty list would look like a line that holds only the program name.
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(line.c_str(), &count);
    if (argv == nullptr)
        return {L"<CommandLineToArgvW failed>"};
    // Starting at argv + 1 drops the program name, so the line must begin with one, as those from
    // command_line_for do. The strings are copied here because LocalFree releases the array and
    // its text together.
    std::vector<std::wstring> args(argv + 1, argv + count);
    LocalFree(argv);
    return args;
}

} // namespace

TEST(CommandLineQuoting, QuotesOnlyWhatNeedsIt) {
    const struct {
        const wchar_t* argument;
        const wchar_t* quoted;
    } cases[] = {
        {L"/S", L"/S"},
        {L"", L"\"\""},
        {L"a b", L"\"a b\""},
        {L"a\tb", L"\"a\tb\""},
        {L"C:\\x\\", L"C:\\x\\"}, // bare: a trailing backslash before no quote is literal
        {L"C:\\x y\\", L"\"C:\\x y\\\\\""},
        {L"say \"hi\"", L"\"say \\\"hi\\\"\""},
        {L"a\\\"b", L"\"a\\\\\\\"b\""},
        {L"\\\\server\\share", L"\\\\server\\share"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(quote_argument(c.argument), c.quoted) << c.argument;
}

TEST(CommandLineQuoting, SystemSplitGivesTheArgumentsBack) {
    const std::vector<std::wstring> table = {
        L"",
        L"plain",
        L"two words",
        L"tab\there",
        L"new\nline",
        L"\"",
        L"\"\"",
        L"\\",
        L"\\\\",
        L"trailing\\",
        L"trailing space\\",
        L"trailing\\\\ two",
        L"back\\\"quote",
        L"back\\\\\"quotes",
        L"\"quoted start",
        L"end quoted\"",
        L"C:\\Program Files\\Fendrake Tweaks\\",
        L"-EncodedCommand",
        L"IMAGENAME eq Fendrake Tweaks.exe",
        L"USERNAME eq PC\\Ann \"Jo\" Zo\u00eb\\",
        L"caf\u00e9 \u2019quoted\u2019 \U0001F600",
        L"'single' \u2026",
        L" ",
        L"\t",
    };
    const std::wstring program = L"C:\\Program Files\\Fendrake Setup.exe";
    // The whole table goes through as one line first. Then each argument is tried alone with
    // "next" behind it, because a quote left open or closed too early shows up as a neighbour
    // swallowed or split.
    EXPECT_EQ(split(command_line_for(program, table)), table);
    for (const std::wstring& argument : table)
        EXPECT_EQ(split(command_line_for(program, {argument, L"next"})),
                  (std::vector<std::wstring>{argument, L"next"}))
            << "argument: [" << testing::PrintToString(argument) << "]";

    // The program's own name comes back as it was given.
    int count = 0;
    wchar_t** argv = CommandLineToArgvW(command_line_for(program, {}).c_str(), &count);
    // This has to stop the test, since argv[0] is read below.
    ASSERT_NE(argv, nullptr);
    EXPECT_EQ(count, 1);
    EXPECT_EQ(std::wstring(argv[0]), program);
    LocalFree(argv);
}

TEST(CommandLineQuoting, RandomArgumentsSurviveTheRoundTrip) {
    // Drawn mostly from the characters the rules treat specially.
    const std::wstring alphabet = L"\\\\\\\"\"  \ta\u00e9\u2019/";
    // The seed is fixed and mt19937 is specified exactly, so every run draws the same arguments
    // and a failing line can be reproduced.
    std::mt19937 random(20260);
    for (int round = 0; round < 2000; ++round) {
        std::vector<std::wstring> args(1 + random() % 4);
        for (std::wstring& argument : args) {
            // Lengths run from 0 to 8, so empty arguments turn up too. Of the twelve characters in
            // the alphabet three are backslashes, two are quotes and three are blanks, which makes
            // runs of backslashes before a quote or at the end common.
            const std::size_t length = random() % 9;
            for (std::size_t i = 0; i < length; ++i)
                argument.push_back(alphabet[random() % alphabet.size()]);
        }
        const std::wstring line = command_line_for(L"C:\\p.exe", args);
        ASSERT_EQ(split(line), args) << "line: " << testing::PrintToString(line);
    }
}
