// The window tier's probe: the shell as the program builds it, over a page of
// its own (probe-page/) that checks the policy, the transport and the event
// order from inside. Commands "report-<check>" print the check's name; "flood"
// emits `flood_count` events "seq" 0, 1, 2, ... from a worker thread.
#include "shell/shell.h"

#include <cstdio>
#include <string>

namespace {

constexpr int flood_count = 5000;

shell::Command report(const std::string& check) {
    return {"report-" + check,
            shell::Runs::window_thread,
            [check]() -> shell::Answer {
                std::printf("%s\n", check.c_str());
                std::fflush(stdout);
                return "null";
            },
            {}};
}

} // namespace

int main() {
    std::vector<shell::Command> commands;
    for (const char* check :
         {"own-script", "own-style", "style-attribute-blocked", "injected-style-attribute-blocked",
          "injected-script-blocked", "unknown-command-refused", "still-answering",
          "survived-bad-messages", "bad-addresses-refused", "https-address-opened",
          "flood-in-order", "finished"})
        commands.push_back(report(check));
    commands.push_back({"flood", shell::Runs::worker,
                        [] {
                            for (int i = 0; i < flood_count; ++i)
                                shell::emit("seq", std::to_string(i));
                            return shell::Answer("null");
                        },
                        shell::Answer(std::unexpected(std::string("cut short")))});
    commands.push_back({"flood-count",
                        shell::Runs::window_thread,
                        [] { return shell::Answer(std::to_string(flood_count)); },
                        {}});
    const auto ran = shell::run(std::move(commands));
    if (!ran) {
        std::fprintf(stderr, "probe: %s\n", ran.error().c_str());
        return 2;
    }
    return 0;
}
