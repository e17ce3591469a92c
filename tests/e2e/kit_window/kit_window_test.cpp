// The kit in a real GTK window under Xvfb: the installer's main form shows,
// a real pointer click (xdotool) on a button arrives as its "click"
// notification, and a modal box blocks its owner until it is closed and
// returns its code.
#include <glib.h>
#include <gtk/gtk.h>
#include <gtest/gtest.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>

#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "ui/controls/control_ex.h"

namespace {

class TestWindow : public cvkit::WindowImplBase {
public:
    explicit TestWindow(std::string form) : form_(std::move(form)) {}
    std::string GetSkinFile() override { return form_; }
    std::string GetWindowClassName() const override { return "KIT_E2E"; }
    void Notify(cvkit::TNotifyUI& msg) override {
        if (msg.sType == "click" && msg.pSender != nullptr) {
            clicks.push_back(msg.pSender->GetName());
            if (closeOn == msg.pSender->GetName()) Close(closeCode);
        }
    }
    void OnHostPaint(cairo_t* cr, const cvkit::RECT& rc) override {
        cvkit::WindowImplBase::OnHostPaint(cr, rc);
        ++paints;
    }
    cvkit::CControlUI* Find(const char* name) { return m_PaintManager.FindControl(name); }
    // Screen position of a control's centre.
    cvkit::POINT ScreenCentre(const char* name) {
        m_PaintManager.UpdateLayout();
        const cvkit::RECT rc = Find(name)->GetPos();
        const cvkit::RECT w = GetWindowRect();
        return {w.left + (rc.left + rc.right) / 2, w.top + (rc.top + rc.bottom) / 2};
    }

    std::vector<std::string> clicks;
    std::atomic<int> paints{0};
    std::string closeOn;
    cvkit::UINT closeCode = 0;

private:
    std::string form_;
};

bool Pump(const std::function<bool()>& done, int timeoutMs) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        g_main_context_iteration(nullptr, FALSE);
        g_usleep(2000);
    }
    return true;
}

// A real click through the X server. The pointer leaves first: a "--sync"
// move to where it already is would wait for a motion that never comes.
void XClick(cvkit::POINT pt) {
    const std::string cmd =
        "timeout 20 xdotool mousemove 0 0 mousemove --sync " + std::to_string(pt.x) + " " + std::to_string(pt.y) + " click 1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
}

class KitWindowTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "run under xvfb-run";
        ASSERT_EQ(cvhost::InitHost(cvhost::HostKind::Gtk), "gtk");
        cvkit::CPaintManagerUI::SetResourcePath(std::string(CV_SOURCE_DIR) + "/res/skin");
        cvui::RegisterCustomControls();
    }

    std::unique_ptr<TestWindow> OpenMain() {
        auto wnd = std::make_unique<TestWindow>("InstallMainWnd.xml");
        EXPECT_NE(wnd->Create(nullptr, "Lumora Pixelle", 0, 0, 0, 0, 600, 400), nullptr);
        wnd->ResizeClient(650, 371);
        wnd->MoveWindow(100, 100, 650, 371);
        wnd->ShowWindow(true, true);
        EXPECT_TRUE(Pump([&] { return wnd->paints > 0; }, 10000)) << "no frame drawn";
        Pump([] { return false; }, 200);  // let the window settle on the screen
        return wnd;
    }
};

TEST_F(KitWindowTest, RealClickOnInstallButtonArrivesAsClick) {
    auto wnd = OpenMain();
    ASSERT_TRUE(cvkit::GetHostPlatform() != nullptr);
    EXPECT_STREQ(cvkit::GetHostPlatform()->Name(), "gtk");
    const cvkit::POINT at = wnd->ScreenCentre("install_btn");
    std::thread clicker([at] { XClick(at); });
    const bool arrived = Pump([&] { return !wnd->clicks.empty(); }, 10000);
    clicker.join();
    ASSERT_TRUE(arrived) << "no click notification";
    EXPECT_EQ(wnd->clicks.front(), "install_btn");
    // A click on the licence check box toggles it.
    auto* check = static_cast<cvkit::CCheckBoxUI*>(wnd->Find("license_checkbox"));
    const bool before = check->GetCheck();
    const cvkit::POINT box = wnd->ScreenCentre("license_checkbox");
    std::thread second([box] { XClick(box); });
    EXPECT_TRUE(Pump([&] { return check->GetCheck() != before; }, 10000));
    second.join();
    wnd->DestroyWindow();
}

TEST_F(KitWindowTest, ModalBoxBlocksItsOwnerUntilClosed) {
    auto owner = OpenMain();
    auto box = std::make_unique<TestWindow>("MessageBox.xml");
    box->closeOn = "btn_yes";
    box->closeCode = 1;
    ASSERT_NE(box->Create(*owner, "MSGUIDemo", 0, 0, 0, 0, 452, 190), nullptr);
    box->CenterWindow();
    box->ShowWindow(true, true);
    // The owner's check box lies outside the box (the box is centred over the owner).
    const cvkit::POINT ownerPoint = owner->ScreenCentre("license_checkbox");
    const cvkit::RECT boxRect = box->GetWindowRect();
    ASSERT_FALSE(ownerPoint.x >= boxRect.left && ownerPoint.x < boxRect.right && ownerPoint.y >= boxRect.top &&
                 ownerPoint.y < boxRect.bottom);
    const cvkit::POINT yes = box->ScreenCentre("btn_yes");
    std::atomic<bool> ownerClicked{false};
    std::atomic<size_t> ownerClicksDuringModal{99};
    TestWindow* boxPtr = box.get();
    TestWindow* ownerPtr = owner.get();
    std::thread driver([&] {
        // Wait for the box to be on screen, click the owner, then the box's yes button.
        for (int i = 0; i < 500 && boxPtr->paints == 0; ++i) g_usleep(10000);
        g_usleep(200000);
        XClick(ownerPoint);
        g_usleep(300000);
        ownerClicked = true;
        XClick(yes);
    });
    // Safety net: a box that never closes ends the test instead of hanging it.
    guint guard = g_timeout_add(20000, [](gpointer b) -> gboolean {
        static_cast<TestWindow*>(b)->Close(99);
        return G_SOURCE_REMOVE;
    }, boxPtr);
    // Record what the owner saw while the box was open.
    guint probe = g_timeout_add(20, [](gpointer data) -> gboolean {
        auto* args = static_cast<std::pair<TestWindow*, std::atomic<size_t>*>*>(data);
        args->second->store(args->first->clicks.size());
        return G_SOURCE_CONTINUE;
    }, new std::pair<TestWindow*, std::atomic<size_t>*>(ownerPtr, &ownerClicksDuringModal));
    const cvkit::UINT code = box->ShowModal();
    g_source_remove(probe);
    g_source_remove(guard);
    driver.join();
    EXPECT_TRUE(ownerClicked);
    EXPECT_EQ(code, 1u);
    EXPECT_EQ(ownerClicksDuringModal.load(), 0u) << "the owner took a click while the box was open";
    EXPECT_TRUE(owner->clicks.empty());
    EXPECT_EQ(box->GetHWND(), nullptr);
    // Afterwards the owner takes clicks again.
    std::thread again([ownerPoint] { XClick(ownerPoint); });
    EXPECT_TRUE(Pump([&] { return !owner->clicks.empty(); }, 10000));
    again.join();
    if (!owner->clicks.empty()) {
        EXPECT_EQ(owner->clicks.front(), "license_checkbox");
    }
    owner->DestroyWindow();
}

TEST_F(KitWindowTest, ScreenShowsWhatTheKitPainted) {
    auto wnd = OpenMain();
    const cvkit::RECT w = wnd->GetWindowRect();
    GdkPixbuf* shot = gdk_pixbuf_get_from_window(gdk_get_default_root_window(), w.left, w.top, 650, 371);
    ASSERT_NE(shot, nullptr);
    auto pixel = [&](int x, int y) {
        const guchar* p = gdk_pixbuf_get_pixels(shot) + y * gdk_pixbuf_get_rowstride(shot) +
                          x * gdk_pixbuf_get_n_channels(shot);
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    // The install button's fill (away from its text) is the theme colour #8372FF.
    const cvkit::RECT btn = wnd->Find("install_btn")->GetPos();
    const auto fill = pixel(btn.left + 8, (btn.top + btn.bottom) / 2);
    EXPECT_NEAR(fill[0], 0x83, 6);
    EXPECT_NEAR(fill[1], 0x72, 6);
    EXPECT_NEAR(fill[2], 0xFF, 6);
    // The line above the licence bar is the light grey #EEEEEE.
    const auto line = pixel(300, wnd->Find("layout_bottom_set")->GetPos().top - 1);
    EXPECT_NEAR(line[1], 0xEE, 6);
    g_object_unref(shot);
    wnd->DestroyWindow();
}

TEST_F(KitWindowTest, CaptionDragMovesTheWindow) {
    auto wnd = OpenMain();
    const cvkit::RECT before = wnd->GetWindowRect();
    // A point of the 60-pixel caption that is not on a button.
    const cvkit::POINT from{before.left + 300, before.top + 30};
    const cvkit::POINT to{from.x + 120, from.y + 90};
    std::thread dragger([from, to] {
        const std::string cmd = "timeout 20 xdotool mousemove 0 0 mousemove --sync " + std::to_string(from.x) + " " +
                                std::to_string(from.y) + " mousedown 1 sleep 0.2 mousemove --sync " +
                                std::to_string(to.x - 60) + " " + std::to_string(to.y - 45) + " sleep 0.1 mousemove --sync " +
                                std::to_string(to.x) + " " + std::to_string(to.y) + " sleep 0.2 mouseup 1";
        ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    });
    const bool moved = Pump([&] {
        const cvkit::RECT now = wnd->GetWindowRect();
        return now.left == before.left + 120 && now.top == before.top + 90;
    }, 10000);
    dragger.join();
    Pump([] { return false; }, 100);
    const cvkit::RECT after = wnd->GetWindowRect();
    EXPECT_TRUE(moved) << "window at " << after.left << "," << after.top;
    EXPECT_EQ(after.right - after.left, 650);
    EXPECT_TRUE(wnd->clicks.empty());
    wnd->DestroyWindow();
}

TEST_F(KitWindowTest, FolderChooserOpensAndEscapeCancels) {
    auto wnd = OpenMain();
    std::atomic<bool> returned{false};
    std::atomic<int> attempts{0};
    std::thread closer([&] {
        // Wait for the chooser, give it the keyboard and press Escape; again
        // until the dialog has answered, so that a lost key cannot hang the test.
        const char* cmd =
            "timeout 10 xdotool search --sync --name '^Choose the install folder$' windowfocus --sync key Escape";
        while (!returned && attempts < 10) {
            ++attempts;
            if (std::system(cmd) != 0) g_usleep(200000);
            for (int i = 0; i < 20 && !returned; ++i) g_usleep(50000);
        }
    });
    const std::string chosen = cvkit::BrowseForFolder(*wnd, "Choose the install folder", "/tmp");
    returned = true;
    closer.join();
    EXPECT_LT(attempts.load(), 10);
    EXPECT_EQ(chosen, "");
    wnd->DestroyWindow();
}

}  // namespace
