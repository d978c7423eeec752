// One COM reference that releases itself: the one holder for the platform's
// shell calls and the WebView2 backend.
#pragma once

#include <windows.h>

#include <unknwn.h>

#include <utility>

namespace platform::win32 {

template <typename T> class Com {
  public:
    Com() = default;
    Com(const Com&) = delete;
    Com& operator=(const Com&) = delete;
    Com(Com&& other) noexcept : object(std::exchange(other.object, nullptr)) {}
    ~Com() { reset(); }

    T* get() const { return object; }
    T* operator->() const { return object; }
    explicit operator bool() const { return object != nullptr; }
    // For the API's out parameters: releases what was held.
    T** put() {
        reset();
        return &object;
    }
    void** put_void() { return reinterpret_cast<void**>(put()); }
    void reset() {
        if (object)
            std::exchange(object, nullptr)->Release();
    }
    // Hands the reference over to the caller, who releases it.
    T* detach() { return std::exchange(object, nullptr); }
    // Another interface of the same object, or nothing.
    template <typename U> bool query(const IID& iid, Com<U>& into) const {
        return object && SUCCEEDED(object->QueryInterface(iid, into.put_void()));
    }

  private:
    T* object = nullptr;
};

} // namespace platform::win32
