#include "shell/webview2/taskbar.h"

#include <memory>

namespace shell::webview2 {

HRESULT make_system_taskbar_list(ITaskbarList3** out) {
    *out = nullptr;
    Com<ITaskbarList3> list;
    HRESULT made = CoCreateInstance(CLSID_TaskbarList, nullptr, CLSCTX_INPROC_SERVER,
                                    IID_ITaskbarList3, list.put_void());
    if (FAILED(made))
        return made;
    made = list->HrInit();
    if (FAILED(made))
        return made;
    *out = list.detach();
    return S_OK;
}

void TaskbarButton::show(TaskbarProgress state, int percent) {
    if (!made_) {
        made_ = true;
        if (FAILED(make_(list_.put())))
            list_.reset();
    }
    if (!list_)
        return;
    // The value is set with every report, not only on a change: a taskbar
    // that has been restarted since picks the progress up again.
    if (state != state_) {
        const TBPFLAG flag = state == TaskbarProgress::normal  ? TBPF_NORMAL
                             : state == TaskbarProgress::error ? TBPF_ERROR
                                                               : TBPF_NOPROGRESS;
        list_->SetProgressState(window_, flag);
        state_ = state;
    }
    if (state == TaskbarProgress::normal)
        list_->SetProgressValue(window_, static_cast<ULONGLONG>(percent), 100);
}

namespace {
// Touched on the window's thread only.
std::unique_ptr<TaskbarButton> button;
} // namespace

void attach_taskbar(HWND window) {
    button = std::make_unique<TaskbarButton>(window, make_system_taskbar_list);
}

void detach_taskbar() {
    button.reset();
}

} // namespace shell::webview2

namespace shell {

void show_taskbar_progress(TaskbarProgress state, int percent) {
    dispatch([state, percent] {
        if (webview2::button)
            webview2::button->show(state, percent);
    });
}

} // namespace shell
