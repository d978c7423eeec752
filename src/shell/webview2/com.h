// Just enough COM for WebView2 without WRL (which mingw-w64 lacks): the
// platform's holder that releases, and completion and event handlers made
// from lambdas.
#pragma once

#include "platform/win32/com.h"

#include <windows.h>

#include <unknwn.h>

#include <atomic>
#include <utility>

namespace shell::webview2 {

// The platform's one COM holder.
using platform::win32::Com;

namespace detail {
template <typename> struct Invoke;
template <typename I, typename... Args> struct Invoke<HRESULT (STDMETHODCALLTYPE I::*)(Args...)> {
    template <typename Interface, typename Function> class Handler final : public Interface {
      public:
        Handler(const IID& iid, Function function) : iid(iid), function(std::move(function)) {}
        HRESULT STDMETHODCALLTYPE QueryInterface(REFIID asked, void** out) override {
            if (!out)
                return E_POINTER;
            if (IsEqualIID(asked, IID_IUnknown) || IsEqualIID(asked, iid)) {
                *out = static_cast<Interface*>(this);
                AddRef();
                return S_OK;
            }
            *out = nullptr;
            return E_NOINTERFACE;
        }
        ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
        ULONG STDMETHODCALLTYPE Release() override {
            const ULONG left = --references;
            if (!left)
                delete this;
            return left;
        }
        HRESULT STDMETHODCALLTYPE Invoke(Args... args) override { return function(args...); }

      private:
        std::atomic<ULONG> references{1};
        const IID& iid;
        Function function;
    };
};
} // namespace detail

// A handler object for the WebView2 interface `Interface` (whose one method is
// Invoke), calling `function`; the caller owns the one reference it starts
// with. `iid` is the interface's IID_ constant.
template <typename Interface, typename Function>
Com<Interface> handler(const IID& iid, Function function) {
    using Made = typename detail::Invoke<decltype(&Interface::Invoke)>::template Handler<Interface,
                                                                                         Function>;
    Com<Interface> made;
    *made.put() = new Made(iid, std::move(function));
    return made;
}

} // namespace shell::webview2
