#include "engine/running_product.h"

#include <gtest/gtest.h>

using engine::tasklist_arguments;
using engine::tasklist_shows_other_process;

TEST(Tasklist, ReadsTheCsvLines) {
    constexpr std::uint32_t own = 4242;
    const struct {
        const char* output;
        bool running;
    } cases[] = {
        {"\"Fendrake Tweaks.exe\",\"1234\",\"Console\",\"1\",\"80,000 K\"\r\n", true},
        {"\"Fendrake Tweaks.exe\",\"1234\",\"Console\",\"1\",\"80,000 K\"\n", true},
        {"\"Fendrake Tweaks.exe\",\"1234\"", true},  // last line without a line feed
        {"\"Fendrake Tweaks.exe\",\"1234\r", false}, // a CR ends a line only before a LF
        {"\"FENDRAKE tweaks.EXE\",\"1234\",\"Console\"\r\n", true},
        {"INFO: No tasks are running which match the specified criteria.\r\n", false},
        {"", false},
        {"\"Fendrake Tweaks.exe\",\"4242\",\"Console\"\r\n", false}, // ourselves
        {"\"Fendrake Tweaks.exe\",\"4242\"\r\n\"Fendrake Tweaks.exe\",\"7\"\r\n", true},
        {"\"Fendrake Tweaks.exe\",\"N/A\",\"Console\"\r\n", false},
        {"\"Fendrake Tweaks.exe\",\"+99\"\r\n", true},
        {"\"Fendrake Tweaks.exe\",\"4294967295\"\r\n", true},
        {"\"Fendrake Tweaks.exe\",\"4294967296\"\r\n", false}, // overflows 32 bits
        {"\"Fendrake Tweaks.exe\",\"-5\"\r\n", false},
        {"\"Fendrake Tweaks.exe\",\"\"\r\n", false},
        {"\"Fendrake Tweaks.exe\",\"12 \"\r\n", false},
        {"\"Fendrake Tweaks (1).exe\",\"1234\"\r\n", false},
        {"\"Fendrake Tweaks.exe\r\n\",\"1234\"", false}, // the name line has one field
        {"\"\"\"Fendrake Tweaks.exe\"\"\",\"\"1234\"\"\"\r\n",
         true},                                  // quotes stripped at both ends
        {"Fendrake Tweaks.exe,1234\r\n", false}, // not the separator
    };
    for (const auto& c : cases)
        EXPECT_EQ(tasklist_shows_other_process(c.output, own), c.running) << c.output;
}

TEST(Tasklist, NonAsciiLettersAreNotCaseFolded) {
    // Only A-Z fold; U+0130 or a long s never equal an ASCII letter.
    EXPECT_FALSE(tasklist_shows_other_process("\"Fendrake Tweaks.\xC4\xB0xe\",\"1\"", 2));
}

TEST(Tasklist, ArgumentsFilterByUserWhenKnown) {
    using Args = std::vector<std::string>;
    EXPECT_EQ(tasklist_arguments(std::nullopt),
              (Args{"/FI", "IMAGENAME eq Fendrake Tweaks.exe", "/FO", "CSV", "/NH"}));
    // The whole name is one argument, whatever it holds: spaces, quotes,
    // backslashes, non-ASCII letters.
    for (const std::string user : {"PC\\ann", "PC\\Ann \"Jo\" Zo\xC3\xAB\\", "1000"})
        EXPECT_EQ(tasklist_arguments(user), (Args{"/FI", "IMAGENAME eq Fendrake Tweaks.exe", "/FI",
                                                  "USERNAME eq " + user, "/FO", "CSV", "/NH"}))
            << user;
}
