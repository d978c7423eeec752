// A Win32 handle that closes itself.
#pragma once

#include <utility>
#include <windows.h>

namespace platform::win32 {

class UniqueHandle {
  public:
    UniqueHandle() = default;
    // CreateFileW reports failure as INVALID_HANDLE_VALUE while many other calls use null; storing
    // both as null lets operator bool test either.
    explicit UniqueHandle(HANDLE handle)
        : handle_(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
    UniqueHandle(UniqueHandle&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}
    UniqueHandle& operator=(UniqueHandle&& other) noexcept {
        // The source is emptied before reset runs, so self-move is harmless: reset finds null,
        // closes nothing and stores the handle back.
        reset(std::exchange(other.handle_, nullptr));
        return *this;
    }
    UniqueHandle(const UniqueHandle&) = delete;
    UniqueHandle& operator=(const UniqueHandle&) = delete;
    ~UniqueHandle() { reset(); }

    HANDLE get() const { return handle_; }
    explicit operator bool() const { return handle_ != nullptr; }
    // Gives up ownership without closing, so the caller must close the result.
    HANDLE release() { return std::exchange(handle_, nullptr); }
    void reset(HANDLE handle = nullptr) {
        if (handle_ != nullptr)
            CloseHandle(handle_);
        handle_ = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
    }

  private:
    HANDLE handle_ = nullptr;
};

} // namespace platform::win32
