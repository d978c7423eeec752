// The page bridge's wire shapes: InstallInfo, the progress payload's rounding,
// the reporter's events in order, and the answers when a task ends without one.
#include "main/bridge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace {

// The whole text is compared, so the order of the keys and the absence of spaces between them are
// part of what the test holds fixed.
TEST(Bridge, InstallInfoKeysStandInOrder) {
    EXPECT_EQ(bridge::install_info_json("2.9.0", "/home/ana/Programs/Fendrake Tweaks", true),
              R"({"version":"2.9.0","dir":"/home/ana/Programs/Fendrake Tweaks","installed":true})");
    // Quotes, backslashes and non-ASCII go out as JSON text, never raw.
    EXPECT_EQ(bridge::install_info_json("2.9.0", "C:\\Users\\\"Zoë\"", false),
              R"({"version":"2.9.0","dir":"C:\\Users\\\"Zoë\"","installed":false})");
}

TEST(Bridge, FallbackInfoIsTheCarriedVersionWithNoFolder) {
    EXPECT_EQ(bridge::fallback_install_info(), R"({"version":"2.9.0","dir":"","installed":false})");
}

// The halves tell this rounding from its neighbours: 2.5 would give 2.0 if ties went to the even
// number, and -0.5 would give 0.0 if it were floor(x + 0.5). NaN and the infinities have no
// spelling in JSON, so they go out as null.
TEST(Bridge, ProgressIsRoundedHalfAwayFromZeroAndSentAsAFloatingPointNumber) {
    const std::pair<double, const char*> cases[] = {
        {96.5, "97.0"},
        {0.5, "1.0"},
        {-0.5, "-1.0"},
        {42.0, "42.0"},
        {0.0, "0.0"},
        {100.0, "100.0"},
        {96.49, "96.0"},
        {2.5, "3.0"},
        {99.999, "100.0"},
        {std::nan(""), "null"},
        {std::numeric_limits<double>::infinity(), "null"},
        {-std::numeric_limits<double>::infinity(), "null"},
    };
    for (const auto& [percent, expected] : cases)
        EXPECT_EQ(bridge::progress_json(percent), expected) << percent;
}

TEST(Bridge, ReporterSendsProgressThenStatusOnlyForText) {
    std::vector<std::pair<std::string, std::string>> sent;
    // No taskbar callback is passed here, and begin and end are not called: reports alone are
    // enough for the page's events.
    bridge::WindowedReporter reporter(
        [&](std::string_view event, std::string payload) { sent.emplace_back(event, payload); });
    // An empty stage sends one event, the number. The next report carries text and sends two, the
    // number first.
    reporter.report(12.4, "");
    reporter.report(100, "Done");
    reporter.report(50, "Closing Fendrake\u2026");
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"progress", "12.0"},
        {"progress", "100.0"},
        {"status", "\"Done\""},
        {"progress", "50.0"},
        {"status", "\"Closing Fendrake\u2026\""},
    };
    EXPECT_EQ(sent, expected);
}

// Rounds as progress_json does (96.5 gives 97), then keeps the result within 0 to 100, so 140
// shows as 100 and -5 as 0. The result is an int with no null to fall back on: NaN becomes 0 and
// positive infinity 100.
TEST(Bridge, TaskbarPercentIsThePagesPercentage) {
    const std::pair<double, int> cases[] = {
        {42.0, 42}, {96.5, 97},   {0.49, 0},         {140.0, 100},
        {-5.0, 0},  {100.0, 100}, {std::nan(""), 0}, {std::numeric_limits<double>::infinity(), 100},
    };
    for (const auto& [percent, shown] : cases)
        EXPECT_EQ(bridge::shown_percent(percent), shown) << percent;
}

// Two installs, the first failing and the second (Try again) succeeding, as
// the taskbar button sees them, with the events the page gets unchanged.
TEST(Bridge, TaskbarFollowsTheReportsOfEachInstall) {
    using shell::TaskbarProgress;
    // Both reporters below append to these two lists, so each list holds the two installs one
    // after the other.
    std::vector<std::pair<TaskbarProgress, int>> shown;
    std::vector<std::string> sent;
    const bridge::Emit emit = [&](std::string_view event, std::string payload) {
        sent.push_back(std::string(event) + " " + payload);
    };
    const bridge::Taskbar taskbar = [&](TaskbarProgress state, int percent) {
        shown.emplace_back(state, percent);
    };

    bridge::WindowedReporter first(emit, taskbar);
    first.begin();
    first.report(0, "Closing Fendrake\u2026");
    first.report(12.4, "");
    // The two receivers differ here: the page gets null, while the taskbar stays in its normal
    // state and drops to 0.
    first.report(std::nan(""), "");
    first.report(61.5, "");
    // A failed end repeats the last percentage, 62 from 61.5, in the error state, so the bar keeps
    // its length.
    first.end(false);

    // The second install has its own reporter. Its begin shows none at 0, which is what takes the
    // error state of the first install off the button.
    bridge::WindowedReporter again(emit, taskbar);
    again.begin();
    again.report(40, "Installing\u2026");
    again.report(100, "Done");
    again.end(true);

    // begin and end account for four of these entries: none 0 and error 62 for the first install,
    // none 0 and none 100 for the second. They add nothing to the page's events below.
    const std::vector<std::pair<TaskbarProgress, int>> expected = {
        {TaskbarProgress::none, 0},   {TaskbarProgress::normal, 0},  {TaskbarProgress::normal, 12},
        {TaskbarProgress::normal, 0}, {TaskbarProgress::normal, 62}, {TaskbarProgress::error, 62},
        {TaskbarProgress::none, 0},   {TaskbarProgress::normal, 40}, {TaskbarProgress::normal, 100},
        {TaskbarProgress::none, 100},
    };
    EXPECT_EQ(shown, expected);
    const std::vector<std::string> events = {
        "progress 0.0",
        "status \"Closing Fendrake\u2026\"",
        "progress 12.0",
        "progress null",
        "progress 62.0",
        "progress 40.0",
        "status \"Installing\u2026\"",
        "progress 100.0",
        "status \"Done\"",
    };
    EXPECT_EQ(sent, events);
}

TEST(Bridge, CommandsRunOnTheirThreadAndCancelledOnesFallBack) {
    const auto commands = bridge::commands([](std::string_view, std::string) {});
    // The checks that follow index the list, so a wrong count has to stop the test here.
    ASSERT_EQ(commands.size(), 3u);
    EXPECT_EQ(commands[0].name, "info");
    EXPECT_EQ(commands[0].runs, shell::Runs::worker);
    // A cancelled info command still answers with a value, the fallback JSON, whereas a cancelled
    // install answers with an error sentence.
    EXPECT_EQ(commands[0].if_cancelled, bridge::fallback_install_info());
    EXPECT_EQ(commands[1].name, "install");
    EXPECT_EQ(commands[1].runs, shell::Runs::worker);
    // Asking for error() while a value is present is undefined behaviour, hence the assertion
    // before the next line.
    ASSERT_FALSE(commands[1].if_cancelled.has_value());
    EXPECT_EQ(commands[1].if_cancelled.error(), "Something went wrong. Try again.");
    EXPECT_EQ(commands[2].name, "launch");
    EXPECT_EQ(commands[2].runs, shell::Runs::window_thread);
}

} // namespace
