// Timers, posted messages and modal windows on the GLib main loop.
#include <atomic>
#include <thread>

#include "kit_fixture.h"
#include "platform/os/resource_archive.h"
#include "platform/os/skin_resource.h"

namespace {

using kittest::PumpUntil;
using kittest::RecordingWindow;

class MessageLoopTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::SetUpKit(); }

    // Creates a RecordingWindow on the named form with no parent, asking for a 600 x 400
    // rectangle. A failed Create is only a non-fatal expectation, so the test goes on with the
    // returned window and its later checks fail. Each test below ends its windows with
    // DestroyWindow or Close before the unique_ptr frees the object.
    std::unique_ptr<RecordingWindow> Open(const std::string& form = "MessageBox.xml") {
        auto wnd = std::make_unique<RecordingWindow>(form);
        EXPECT_NE(wnd->Create(nullptr, "test", 0, 0, 0, 0, 600, 400), nullptr);
        return wnd;
    }
};

// Two distinct ids posted by the ordering test. Any message that arrives with another id counts as
// a failure there, so they must differ from each other and from what the window gets on its own.
constexpr cvkit::UINT kMsgA = 2944;
constexpr cvkit::UINT kMsgB = 2952;

// Timer id 1920 with a 10 ms period. The test waits for at least three WM_TIMER records, all
// carrying that id, then kills the timer.
TEST_F(MessageLoopTest, WindowTimerFiresUntilKilled) {
    auto wnd = Open();
    ASSERT_TRUE(cvkit::SetTimer(*wnd, 1920, 10));
    ASSERT_TRUE(PumpUntil([&] { return wnd->timers.size() >= 3; }));
    for (cvkit::UINT id : wnd->timers) EXPECT_EQ(id, 1920u);
    EXPECT_TRUE(cvkit::KillTimer(*wnd, 1920));
    const size_t fired = wnd->timers.size();
    // 80 ms is eight 10 ms periods, so a timer that outlived KillTimer would add several records
    // here.
    kittest::PumpFor(80);
    EXPECT_EQ(wnd->timers.size(), fired);
    // Killing an id that is no longer registered reports false.
    EXPECT_FALSE(cvkit::KillTimer(*wnd, 1920));
    wnd->DestroyWindow();
}

TEST_F(MessageLoopTest, TimerKilledFromItsOwnHandler) {
    // A window that kills its timer in the WM_TIMER handler (as the progress creep does).
    struct OneShot : RecordingWindow {
        OneShot() : RecordingWindow("MessageBox.xml") {}
        cvkit::LRESULT HandleMessage(cvkit::UINT msg, cvkit::WPARAM w, cvkit::LPARAM l) override {
            // KillTimer runs while this very timer is being dispatched, so the loop must cope with
            // the timer being removed from inside its own callback.
            if (msg == cvkit::WM_TIMER && w == 777) cvkit::KillTimer(*this, 777);
            return RecordingWindow::HandleMessage(msg, w, l);
        }
    } wnd;
    ASSERT_NE(wnd.Create(nullptr, "t", 0, 0, 0, 0, 10, 10), nullptr);
    cvkit::SetTimer(wnd, 777, 5);
    ASSERT_TRUE(PumpUntil([&] { return !wnd.timers.empty(); }));
    kittest::PumpFor(60);
    // The kill comes before the base handler records the message, so the first firing is still
    // recorded. The further 60 ms (twelve 5 ms periods) must add nothing, which leaves exactly one
    // record.
    EXPECT_EQ(wnd.timers.size(), 1u);
    wnd.DestroyWindow();
}

TEST_F(MessageLoopTest, ControlTimerReachesTheControl) {
    auto wnd = Open("InstallMainWnd.xml");
    struct Counter : cvkit::CControlUI {
        std::vector<cvkit::WPARAM> ids;
        // Records the wParam of each UIEVENT_TIMER and passes every other event to the base class,
        // so the control otherwise behaves as usual.
        void DoEvent(cvkit::TEventUI& e) override {
            if (e.Type == cvkit::UIEVENT_TIMER) ids.push_back(e.wParam);
            else CControlUI::DoEvent(e);
        }
    };
    // The raw pointer is handed to the layout through Add; the test never deletes it itself.
    auto* counter = new Counter;
    static_cast<cvkit::CContainerUI*>(wnd->Find("root_layout"))->Add(counter);
    // Control timers go through the window's paint manager, keyed by control and id. After two
    // firings HasTimer still finds the pair, so the timer keeps running until something stops it.
    ASSERT_TRUE(wnd->PM().SetTimer(counter, 6375, 5));
    ASSERT_TRUE(PumpUntil([&] { return counter->ids.size() >= 2; }));
    EXPECT_EQ(counter->ids[0], 6375u);
    EXPECT_TRUE(wnd->PM().HasTimer(counter, 6375));
    // Removing the control stops its timers.
    static_cast<cvkit::CContainerUI*>(wnd->Find("root_layout"))->Remove(counter);
    kittest::PumpFor(30);  // a dangling timer would fire into freed memory here (ASan)
    wnd->DestroyWindow();
}

// Each thread posts 200 messages with wParam 0 to 199 before the UI thread pumps anything. The two
// threads may interleave freely, but within one id the wParams must arrive in posting order, which
// nextA and nextB check.
TEST_F(MessageLoopTest, MessagesPostedFromThreadsArriveInOrder) {
    auto wnd = Open();
    const cvkit::HWND hwnd = *wnd;
    constexpr int kPerThread = 200;
    std::thread a([&] {
        for (int i = 0; i < kPerThread; ++i) cvkit::PostMessage(hwnd, kMsgA, i, 0);
    });
    std::thread b([&] {
        for (int i = 0; i < kPerThread; ++i) cvkit::PostMessage(hwnd, kMsgB, i, 0);
    });
    a.join();
    b.join();
    ASSERT_TRUE(PumpUntil([&] { return wnd->messages.size() >= 2 * kPerThread; }));
    // PumpUntil stops at 400 or more, so this exact count rules out extra or duplicated
    // deliveries.
    ASSERT_EQ(wnd->messages.size(), 2u * kPerThread);
    cvkit::WPARAM nextA = 0, nextB = 0;
    for (const auto& m : wnd->messages) {
        ASSERT_EQ(m.l, 0);
        if (m.msg == kMsgA) EXPECT_EQ(m.w, nextA++);
        else if (m.msg == kMsgB) EXPECT_EQ(m.w, nextB++);
        else ADD_FAILURE() << "unexpected message " << m.msg;
    }
    wnd->DestroyWindow();
}

TEST_F(MessageLoopTest, MessageToAGoneWindowIsDropped) {
    auto wnd = Open();
    const cvkit::HWND hwnd = *wnd;
    // Queued while the window is alive, so the message is still pending when the window goes away.
    EXPECT_TRUE(cvkit::PostMessage(hwnd, kMsgA, 1, 0));
    wnd->DestroyWindow();
    EXPECT_FALSE(cvkit::IsWindow(hwnd));
    // Frees the RecordingWindow itself; delivering the queued message to it now would touch freed
    // memory.
    wnd.reset();
    // Delivery finds no window; nothing touches the freed object.
    kittest::PumpFor(20);
    // A destroyed handle no longer accepts posts.
    EXPECT_FALSE(cvkit::PostMessage(hwnd, kMsgA, 2, 0));
    // Handles are not reused by later windows.
    auto other = Open();
    EXPECT_NE(other->GetHWND(), hwnd);
    other->DestroyWindow();
}

TEST_F(MessageLoopTest, CloseIsDeliveredLaterAndEndsInOnFinalMessage) {
    auto wnd = Open();
    // Close posts the close rather than handling it at once, so the window still exists on the
    // next line. Pumping then runs OnFinalMessage once and clears the wrapper's handle.
    wnd->Close(7);
    EXPECT_TRUE(cvkit::IsWindow(*wnd));  // posted, not yet handled
    ASSERT_TRUE(PumpUntil([&] { return wnd->finalCalls == 1; }));
    EXPECT_EQ(wnd->GetHWND(), nullptr);
}

TEST_F(MessageLoopTest, ModalWindowReturnsItsCloseCodeAndBlocksTheOwner) {
    auto owner = Open("InstallMainWnd.xml");
    owner->ShowWindow(true, true);
    auto box = std::make_unique<RecordingWindow>("MessageBox.xml");
    ASSERT_NE(box->Create(*owner, "box", 0, 0, 0, 0, 452, 190), nullptr);
    bool ownerBlocked = false;
    int ownerClicks = -1;
    // While the box runs its loop: the owner ignores a click, then the box closes with 2.
    cvkit::SetTimer(*box, 1, 10);
    struct Step {
        RecordingWindow* owner;
        RecordingWindow* box;
        bool* blocked;
        int* clicks;
    } step{owner.get(), box.get(), &ownerBlocked, &ownerClicks};
    // Added before ShowModal, so the 30 ms timeout fires from inside the box's modal loop. It
    // records whether the owner's input is off, clicks the owner's install button, counts the
    // "click" notifications and closes the box with code 2.
    g_timeout_add(
        30,
        [](gpointer data) -> gboolean {
            auto* s = static_cast<Step*>(data);
            *s->blocked = !s->owner->PM().IsInputEnabled();
            kittest::ClickAt(*s->owner, kittest::Centre(s->owner->Find("install_btn")->GetPos()));
            *s->clicks = static_cast<int>(kittest::Of(s->owner->notifications, "click").size());
            s->box->Close(2);
            // G_SOURCE_REMOVE makes the timeout run only once, so it never touches step again
            // after this test returns.
            return G_SOURCE_REMOVE;
        },
        &step);
    const cvkit::UINT code = box->ShowModal();
    EXPECT_EQ(code, 2u);
    EXPECT_TRUE(ownerBlocked);
    EXPECT_EQ(ownerClicks, 0);
    // The box's own timer kept running inside its loop.
    EXPECT_FALSE(box->timers.empty());
    // The owner's input is enabled again once the modal loop has ended.
    EXPECT_TRUE(owner->PM().IsInputEnabled());
    EXPECT_EQ(box->finalCalls, 1);
    owner->DestroyWindow();
}

TEST_F(MessageLoopTest, ModalWindowThatDeletesItselfStillReturnsTheCode) {
    struct SelfOwned : RecordingWindow {
        SelfOwned() : RecordingWindow("MessageBox.xml") {}
        // Deletes the window from its final message, so box must not be used after ShowModal
        // returns.
        void OnFinalMessage(cvkit::HWND) override { delete this; }
    };
    auto* box = new SelfOwned;
    ASSERT_NE(box->Create(nullptr, "box", 0, 0, 0, 0, 452, 190), nullptr);
    // The handle is copied out so the poster thread and the last IsWindow check never go through
    // box, which is freed by then.
    const cvkit::HWND hwnd = *box;
    std::thread poster([hwnd] {
        // 20000 microseconds is 20 ms. ShowModal starts its loop before the close arrives, and the
        // WM_CLOSE wParam of 1 becomes the returned code.
        g_usleep(20000);
        cvkit::PostMessage(hwnd, cvkit::WM_CLOSE, 1, 0);
    });
    EXPECT_EQ(box->ShowModal(), 1u);
    poster.join();
    EXPECT_FALSE(cvkit::IsWindow(hwnd));
}

TEST_F(MessageLoopTest, RunOnUiThreadWaitsForTheResult) {
    std::atomic<bool> ran{false};
    bool onUi = false;
    // The worker's RunOnUiThread lambda can only run while the main thread pumps, so PumpUntil
    // must keep pumping until ran is set. onUi is written by that lambda on the UI thread itself
    // and read only after join.
    std::thread worker([&] {
        cvkit::RunOnUiThread([&] { onUi = cvkit::IsUiThread(); });
        ran = true;
    });
    ASSERT_TRUE(PumpUntil([&] { return ran.load(); }));
    worker.join();
    EXPECT_TRUE(onUi);
}

TEST_F(MessageLoopTest, MinimiseAndRestoreBySystemCommand) {
    auto wnd = Open();
    wnd->ShowWindow(true, true);
    // SendMessage delivers the system command at once, so the minimised state can be checked
    // straight after each call.
    cvkit::SendMessage(*wnd, cvkit::WM_SYSCOMMAND, cvkit::SC_MINIMIZE, 0);
    EXPECT_TRUE(wnd->IsMinimized());
    cvkit::SendMessage(*wnd, cvkit::WM_SYSCOMMAND, cvkit::SC_RESTORE, 0);
    EXPECT_FALSE(wnd->IsMinimized());
    cvkit::ShowWindow(*wnd, cvkit::SW_HIDE);
    EXPECT_FALSE(wnd->IsWindowVisible());
    wnd->DestroyWindow();
}

TEST_F(MessageLoopTest, FormsComeFromTheSkinArchive) {
    // With no folder set, forms and pictures are read from the process's skin archive.
    std::map<std::string, std::string> files;
    files["Small.xml"] =
        "<Window size=\"120,40\"><Include source=\"part.xml\"/></Window>";
    files["part.xml"] = "<HorizontalLayout><Button name=\"b\" width=\"50\"/><Control/></HorizontalLayout>";
    // Builds an in-memory zip in which Small.xml includes part.xml, and installs it as the skin
    // archive. The window's 120 px client width comes from the form's size attribute and the
    // button's 50 px from its width attribute.
    auto zip = cvos::BuildZip(files);
    ASSERT_TRUE(zip.has_value());
    cvos::SetSkinArchive(cvos::ZipArchive::Open(*zip));
    const std::string folder = cvkit::CPaintManagerUI::GetResourcePath();
    // The path is empty only around Open, so the form is read from the archive. It is restored at
    // once, so the rest of the run reads the folder again.
    cvkit::CPaintManagerUI::SetResourcePath("");
    auto wnd = Open("Small.xml");
    cvkit::CPaintManagerUI::SetResourcePath(folder);
    kittest::Layout(*wnd);
    ASSERT_NE(wnd->Find("b"), nullptr);
    EXPECT_EQ(wnd->Find("b")->GetWidth(), 50);
    EXPECT_EQ(wnd->GetClientSize().cx, 120);
    wnd->DestroyWindow();
}

}  // namespace
