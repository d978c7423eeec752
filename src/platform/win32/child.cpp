// A child process started by full path and waited on with a time-out.
#include "platform/platform.h"

#include "platform/win32/spawn.h"

#include <algorithm>
#include <utility>

namespace platform {

struct Child::Handle {
    win32::UniqueHandle process;
    std::optional<int> code;
};

// Closing the handle never ends the process.
Child::~Child() {
    delete handle_;
}

std::optional<int> Child::wait_for_exit(std::chrono::milliseconds timeout) {
    if (handle_ == nullptr)
        return std::nullopt;
    if (handle_->code)
        return handle_->code;
    // INFINITE is all ones: a time-out is kept just below it.
    const auto ms = std::clamp<std::int64_t>(timeout.count(), 0, INFINITE - 1);
    if (WaitForSingleObject(handle_->process.get(), DWORD(ms)) != WAIT_OBJECT_0)
        return std::nullopt;
    DWORD code;
    if (!GetExitCodeProcess(handle_->process.get(), &code))
        return std::nullopt;
    handle_->code = static_cast<int>(code);
    return handle_->code;
}

std::optional<Child> start_hidden(const Path& program, const std::vector<std::string>& args) {
    auto started = win32::create_process(program, win32::wide_arguments(args), CREATE_NO_WINDOW);
    if (!started)
        return std::nullopt;
    Child child;
    child.handle_ = new Child::Handle{std::move(started->process), std::nullopt};
    return child;
}

} // namespace platform
