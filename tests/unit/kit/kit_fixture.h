// Shared pieces of the kit tests: the offscreen host, the skin of the
// source tree, a window that records its notifications and messages, and
// input through the same entry points the GTK host uses.
#pragma once

#include <glib.h>
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "ui/controls/control_ex.h"

namespace kittest {

// Once per process: offscreen host, the skin folder of the source tree, the
// custom controls.
inline void SetUpKit() {
    static bool done = false;
    if (done) return;
    done = true;
    cvhost::InitHost(cvhost::HostKind::Offscreen);
    cvkit::CPaintManagerUI::SetResourcePath(std::string(CV_SOURCE_DIR) + "/res/skin");
    cvui::RegisterCustomControls();
}

struct Received {
    std::string type;
    std::string sender;
    cvkit::WPARAM wParam = 0;
    cvkit::LPARAM lParam = 0;
};

// A window on a form (a skin file, or markup text when the name starts with "<").
class RecordingWindow : public cvkit::WindowImplBase {
public:
    explicit RecordingWindow(std::string form) : form_(std::move(form)) {}

    std::string GetSkinFile() override { return form_; }
    std::string GetWindowClassName() const override { return "KIT_TEST"; }
    void Notify(cvkit::TNotifyUI& msg) override {
        notifications.push_back({msg.sType, msg.pSender != nullptr ? msg.pSender->GetName() : "", msg.wParam, msg.lParam});
        WindowImplBase::Notify(msg);
    }
    void OnClick(cvkit::TNotifyUI&) override {}  // closing is the tests' business
    cvkit::LRESULT HandleCustomMessage(cvkit::UINT msg, cvkit::WPARAM w, cvkit::LPARAM l, bool& handled) override {
        messages.push_back({msg, w, l});
        handled = false;
        return 0;
    }
    cvkit::LRESULT HandleMessage(cvkit::UINT msg, cvkit::WPARAM w, cvkit::LPARAM l) override {
        if (msg == cvkit::WM_TIMER) timers.push_back(static_cast<cvkit::UINT>(w));
        return WindowImplBase::HandleMessage(msg, w, l);
    }
    void OnFinalMessage(cvkit::HWND) override { finalCalls++; }

    cvkit::CPaintManagerUI& PM() { return m_PaintManager; }
    cvkit::CControlUI* Find(const std::string& name) { return m_PaintManager.FindControl(name); }

    std::vector<Received> notifications;
    struct Msg {
        cvkit::UINT msg;
        cvkit::WPARAM w;
        cvkit::LPARAM l;
    };
    std::vector<Msg> messages;
    std::vector<cvkit::UINT> timers;
    int finalCalls = 0;

private:
    std::string form_;
};

// Runs the main loop until pred holds or the time is up.
inline bool PumpUntil(const std::function<bool()>& pred, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(1000);
    }
    return true;
}

inline void PumpFor(int ms) {
    PumpUntil([] { return false; }, ms);
}

// Lays the window out (as the first paint does).
inline void Layout(RecordingWindow& w) { w.PM().UpdateLayout(); }

inline cvkit::POINT Centre(const cvkit::RECT& rc) {
    return cvkit::POINT{(rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2};
}

// A press and release at pt, as the host reports them.
inline void ClickAt(RecordingWindow& w, cvkit::POINT pt) {
    w.OnHostMouseMove(pt, 0);
    w.OnHostMouseDown(pt, pt, 1, 0, false, 0);
    w.OnHostMouseUp(pt, 1, 0);
}

inline std::vector<Received> Of(const std::vector<Received>& all, const std::string& type) {
    std::vector<Received> out;
    for (const auto& r : all) {
        if (r.type == type) out.push_back(r);
    }
    return out;
}

}  // namespace kittest
