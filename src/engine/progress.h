// How the install pipeline announces its stages.
#pragma once

#include <string_view>

namespace engine {

// One operation: a percentage (0 to 100, never decreasing within a run) and
// a stage text, where the empty text means "no new stage". Called on the
// pipeline's thread; must not block for long and cannot fail.
class ProgressReporter {
  public:
    virtual ~ProgressReporter() = default;
    virtual void report(double percent, std::string_view stage) = 0;
};

// The unattended mode's reporter: shows nothing.
class SilentReporter final : public ProgressReporter {
  public:
    void report(double, std::string_view) override {}
};

} // namespace engine
