// A progress reporter that keeps every report, for tests to compare.
#pragma once

#include "engine/progress.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

struct Recorder final : engine::ProgressReporter {
    std::vector<std::pair<double, std::string>> reports;
    void report(double percent, std::string_view stage) override {
        reports.emplace_back(percent, std::string(stage));
    }
};
