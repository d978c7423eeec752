// The window's taskbar button as a progress display, through the system's
// taskbar list object.
#pragma once

#include "shell/shell.h"
#include "shell/webview2/com.h"

#include <windows.h>

#include <shobjidl.h>

#include <optional>

namespace shell::webview2 {

// Makes the taskbar list object, ready for use; a failure leaves `out` empty.
using MakeTaskbarList = HRESULT (*)(ITaskbarList3** out);
HRESULT make_system_taskbar_list(ITaskbarList3** out);

// One window's button. Lives on the window's thread, which must have COM
// started; the list object is made at the first call, once, so a button whose
// object cannot be made simply shows nothing.
class TaskbarButton {
  public:
    TaskbarButton(HWND window, MakeTaskbarList make) : window_(window), make_(make) {}
    void show(TaskbarProgress state, int percent);

  private:
    HWND window_;
    MakeTaskbarList make_;
    bool made_ = false;
    Com<ITaskbarList3> list_;
    // The state last set; nothing before the first call.
    std::optional<TaskbarProgress> state_;
};

// Gives shell::show_taskbar_progress the window `main`, once it exists.
void attach_taskbar(HWND window);
// Lets go of the button and its list object, on the window's thread before
// COM ends there; later progress shows nothing.
void detach_taskbar();

} // namespace shell::webview2
