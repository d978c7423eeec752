/*
 * Drives follow_package with a scripted package and scripted estimates, so no process runs and no
 * time passes. The package's answers decide how often an estimate is asked for, and the recorder
 * keeps what was reported.
 */
#include "engine/install_pipeline.h"
#include "support/recorder.h"

#include <gtest/gtest.h>

#include <deque>
#include <utility>
#include <vector>

namespace {

// A package that answers "still running" a given number of times.
engine::WaitForExit exits_after(int polls, int code, std::vector<long>* timeouts) {
    // The lambda counts down its own copy of polls, hence mutable, while the timeouts go to the
    // caller's list through the pointer.
    return [=](std::chrono::milliseconds timeout) mutable -> std::optional<int> {
        timeouts->push_back(timeout.count());
        if (polls-- > 0)
            return std::nullopt;
        return code;
    };
}

} // namespace

TEST(FollowPackage, AnExitBeforeTheFirstQuestionReportsNothing) {
    Recorder recorder;
    std::vector<long> timeouts;
    int estimates = 0;
    const auto outcome = engine::follow_package(
        exits_after(0, 3, &timeouts), [&] { return ++estimates, 0.5; }, recorder);
    EXPECT_EQ(outcome.exit_code, 3);
    EXPECT_EQ(outcome.shown, 0.0);
    EXPECT_TRUE(recorder.reports.empty());
    EXPECT_EQ(estimates, 0);
    EXPECT_EQ(timeouts, std::vector<long>{0}); // the first question does not wait
}

TEST(FollowPackage, ReportsAreCappedAndNeverDecrease) {
    Recorder recorder;
    std::vector<long> timeouts;
    // One estimate for each "still running" answer: 0.5 reports 50, 0.3 is held at 50, 1.2 is
    // capped at 97 and 0.9 is held there.
    std::deque<double> estimates{0.5, 0.3, 1.2, 0.9};
    const auto outcome = engine::follow_package(
        exits_after(4, 0, &timeouts),
        [&] {
            const double f = estimates.front();
            estimates.pop_front();
            return f;
        },
        recorder);
    const std::vector<std::pair<double, std::string>> expected{
        {50, ""}, {50, ""}, {97, ""}, {97, ""}};
    EXPECT_EQ(recorder.reports, expected);
    EXPECT_EQ(outcome.exit_code, 0);
    EXPECT_DOUBLE_EQ(outcome.shown, 0.97);
    // Five questions: four find the package running, the fifth gets the exit code.
    EXPECT_EQ(timeouts, (std::vector<long>{0, 250, 250, 250, 250}));
}
