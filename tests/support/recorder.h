// A progress reporter that keeps every report, and when it came, for tests
// to compare.
#pragma once

#include "engine/progress.h"

#include <chrono>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Recorder final : engine::ProgressReporter {
    std::vector<std::pair<double, std::string>> reports;
    std::vector<std::chrono::steady_clock::time_point> times; // one per report
    void report(double percent, std::string_view stage) override {
        reports.emplace_back(percent, std::string(stage));
        times.push_back(std::chrono::steady_clock::now());
    }
};
