// The taskbar button behind the page bridge's reporter: the calls that reach
// the system's taskbar list object, in order, through a recording stand-in.
#include "main/bridge.h"
#include "shell/webview2/taskbar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using shell::webview2::TaskbarButton;

// The factory receives nothing but an out pointer, so what it and the list objects see is
// collected in one global. Each test resets it before making a button, or counts from an earlier
// run would leak in.
struct Record {
    std::vector<std::string> calls;
    int made = 0;
    // Constructions minus destructions, so 0 after use means that every object was released.
    int alive = 0;
    // Setting a failure code here makes the factory return it together with a null pointer.
    HRESULT making = S_OK;
};
Record record;

// Not a real window. The value is only compared, and a call made for another handle is marked
// "(other window)", which breaks the match with the expected list.
const HWND window = reinterpret_cast<HWND>(0x5a5a);

class RecordingTaskbarList final : public ITaskbarList3 {
  public:
    RecordingTaskbarList() { ++record.alive; }
    ~RecordingTaskbarList() { --record.alive; }

    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID, void** out) override {
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return ++references; }
    // The count is copied first because the member no longer exists after delete this.
    ULONG STDMETHODCALLTYPE Release() override {
        const ULONG left = --references;
        if (left == 0)
            delete this;
        return left;
    }

    // Calls are stored as text so that a whole sequence can be compared at once. A flag outside
    // the three named ones is recorded as "other" and so cannot pass for an expected state.
    HRESULT STDMETHODCALLTYPE SetProgressState(HWND to, TBPFLAG flag) override {
        const char* name = flag == TBPF_NOPROGRESS ? "none"
                           : flag == TBPF_NORMAL   ? "normal"
                           : flag == TBPF_ERROR    ? "error"
                                                   : "other";
        record.calls.push_back(std::string("state ") + name +
                               (to == window ? "" : " (other window)"));
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE SetProgressValue(HWND to, ULONGLONG done, ULONGLONG total) override {
        record.calls.push_back("value " + std::to_string(done) + "/" + std::to_string(total) +
                               (to == window ? "" : " (other window)"));
        return S_OK;
    }

    // Nothing else is used; a call to any of these shows up as a wrong call.
    HRESULT STDMETHODCALLTYPE HrInit() override { return unused("HrInit"); }
    HRESULT STDMETHODCALLTYPE AddTab(HWND) override { return unused("AddTab"); }
    HRESULT STDMETHODCALLTYPE DeleteTab(HWND) override { return unused("DeleteTab"); }
    HRESULT STDMETHODCALLTYPE ActivateTab(HWND) override { return unused("ActivateTab"); }
    HRESULT STDMETHODCALLTYPE SetActiveAlt(HWND) override { return unused("SetActiveAlt"); }
    HRESULT STDMETHODCALLTYPE MarkFullscreenWindow(HWND, WINBOOL) override {
        return unused("MarkFullscreenWindow");
    }
    HRESULT STDMETHODCALLTYPE RegisterTab(HWND, HWND) override { return unused("RegisterTab"); }
    HRESULT STDMETHODCALLTYPE UnregisterTab(HWND) override { return unused("UnregisterTab"); }
    HRESULT STDMETHODCALLTYPE SetTabOrder(HWND, HWND) override { return unused("SetTabOrder"); }
    HRESULT STDMETHODCALLTYPE SetTabActive(HWND, HWND, DWORD) override {
        return unused("SetTabActive");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarAddButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return unused("ThumbBarAddButtons");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarUpdateButtons(HWND, UINT, LPTHUMBBUTTON) override {
        return unused("ThumbBarUpdateButtons");
    }
    HRESULT STDMETHODCALLTYPE ThumbBarSetImageList(HWND, HIMAGELIST) override {
        return unused("ThumbBarSetImageList");
    }
    HRESULT STDMETHODCALLTYPE SetOverlayIcon(HWND, HICON, LPCWSTR) override {
        return unused("SetOverlayIcon");
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailTooltip(HWND, LPCWSTR) override {
        return unused("SetThumbnailTooltip");
    }
    HRESULT STDMETHODCALLTYPE SetThumbnailClip(HWND, RECT*) override {
        return unused("SetThumbnailClip");
    }

  private:
    HRESULT unused(const char* name) {
        record.calls.push_back(name);
        return E_NOTIMPL;
    }
    // The first reference belongs to whoever called the factory, so one Release without an AddRef
    // deletes the object.
    ULONG references = 1;
};

HRESULT make_recording_list(ITaskbarList3** out) {
    // Counted before the failure check, so failed attempts count as well. The test without the
    // object relies on this.
    ++record.made;
    *out = nullptr;
    if (FAILED(record.making))
        return record.making;
    *out = new RecordingTaskbarList;
    return S_OK;
}

// Two installs through the page bridge's reporter, the first failing and the
// second (Try again) succeeding, shown on one button. Returns the events the
// page got.
std::vector<std::string> two_installs(TaskbarButton& button) {
    // Each event is kept as its name, a space and its payload, so two runs can be compared as
    // plain lists.
    std::vector<std::string> sent;
    const bridge::Emit emit = [&](std::string_view event, std::string payload) {
        sent.push_back(std::string(event) + " " + payload);
    };
    // The window's thread runs these in the program; here the test's thread does.
    const bridge::Taskbar taskbar = [&](shell::TaskbarProgress state, int percent) {
        button.show(state, percent);
    };
    // Each install gets its own reporter, but both drive the same button, so the error left by the
    // first has to be cleared when the second begins.
    bridge::WindowedReporter first(emit, taskbar);
    first.begin();
    first.report(0, "");
    // The fraction does not reach the taskbar, where 12.4 arrives as "value 12/100".
    first.report(12.4, "Installing\u2026");
    first.report(33, "");
    first.end(false);
    bridge::WindowedReporter again(emit, taskbar);
    again.begin();
    again.report(0, "");
    again.report(97, "Checking\u2026");
    again.report(100, "Done");
    again.end(true);
    return sent;
}

TEST(Taskbar, ShowsEachInstallThenErrorOrNothing) {
    record = {};
    std::vector<std::string> events;
    {
        // The inner block destroys the button before the checks, so that record.alive can be back
        // at 0. The events are declared outside it in order to survive.
        TaskbarButton button(window, make_recording_list);
        events = two_installs(button);
    }
    const std::vector<std::string> expected = {
        "state none",                                                   // an install begins
        "state normal", "value 0/100", "value 12/100", "value 33/100",  // its reports
        "state error",                                                  // it fails
        "state none",                                                   // Try again
        "state normal", "value 0/100", "value 97/100", "value 100/100", // its reports
        "state none",                                                   // it succeeds
    };
    // "state normal" appears once per install although three reports follow, so the state is not
    // sent again while it stays the same. The list is compared after the button is gone, so a call
    // made during its destruction would show here too.
    EXPECT_EQ(record.calls, expected);
    EXPECT_EQ(record.made, 1);
    EXPECT_EQ(record.alive, 0) << "the object is released with its button";
    EXPECT_EQ(events.size(), 9u);
}

TEST(Taskbar, WithoutTheObjectNothingElseChanges) {
    record = {};
    // The reference run uses a working list object. Its button is destroyed inside the lambda,
    // before the record is reset, so its release cannot disturb the counts of the second run.
    const auto shown = [] {
        TaskbarButton button(window, make_recording_list);
        return two_installs(button);
    }();
    record = {};
    // Has to come after the reset, which puts S_OK back. This is the code COM gives when a class
    // is not registered.
    record.making = REGDB_E_CLASSNOTREG;
    TaskbarButton button(window, make_recording_list);
    EXPECT_EQ(two_installs(button), shown) << "the page gets the same events";
    EXPECT_TRUE(record.calls.empty());
    // A button that tried the factory again after the failure would raise this count with every
    // attempt, so 1 shows that the failure is remembered through both installs.
    EXPECT_EQ(record.made, 1) << "made once, not again at every report";
}

} // namespace
