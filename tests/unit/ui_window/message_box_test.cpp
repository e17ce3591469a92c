// MessageBoxWnd on the offscreen host: its buttons per kind, its results, the
// texts from the language file (with the disk-space numbers), the request to
// its parent to delete the package, and a language file without texts.
#include <gtest/gtest.h>
#include <glib.h>

#include <functional>
#include <string>
#include <vector>

#include "config/configure.h"
#include "install/window_messages.h"
#include "ui/message_box/message_box_wnd.h"
#include "ui_test_support.h"

using namespace cvkit;

namespace {

// A parent window that notes the custom messages it receives.
class ParentWnd : public WindowImplBase {
public:
    std::string GetSkinFile() override { return "MessageBox.xml"; }
    std::string GetWindowClassName() const override { return "CV_TEST_PARENT"; }
    // Only messages at or above WM_USER, the custom ones, are recorded. Setting handled to false
    // lets the base class go on handling each message.
    LRESULT HandleCustomMessage(UINT msg, WPARAM, LPARAM, bool& handled) override {
        if (msg >= WM_USER) received.push_back(msg);
        handled = false;
        return 0;
    }
    std::vector<UINT> received;
};

// A snapshot of what the box shows, taken just before the click. A control that does not exist
// reads as "<missing>".
struct Seen {
    bool noVisible = false, iconVisible = false;
    std::string yes, no, main, question;
};

// Runs a box of the kind; while it is up, notes what it shows and clicks the
// named control. Returns the box's result.
int RunBox(int kind, int language, HWND parent, const std::string& click, Seen& seen) {
    // job lives on this stack frame. The idle callback has to run while RunModal is still
    // blocking, and it does, because the click inside that callback is what ends the modal loop.
    auto* box = new MessageBoxWnd(kind, language);
    struct Job {
        MessageBoxWnd* box;
        std::string click;
        Seen* seen;
    } job{box, click, &seen};
    g_idle_add(
        [](gpointer data) -> gboolean {
            auto* j = static_cast<Job*>(data);
            CPaintManagerUI* pm = j->box->GetPaintManager();
            auto text = [pm](const char* name) {
                CControlUI* c = pm->FindControl(name);
                return c != nullptr ? c->GetText() : std::string("<missing>");
            };
            // Unlike the text lookups, btn_no and iconimage are used without a null check, so
            // every kind run here needs a form that contains both.
            j->seen->noVisible = pm->FindControl("btn_no")->IsVisible();
            j->seen->iconVisible = pm->FindControl("iconimage")->IsVisible();
            j->seen->yes = text("btn_yes");
            j->seen->no = text("btn_no");
            j->seen->main = text("msg_describe");
            j->seen->question = text("msg_question");
            TNotifyUI msg;
            msg.sType = "click";
            // OnClick picks the result from the sender, so the control's name decides which answer
            // RunModal returns.
            msg.pSender = pm->FindControl(j->click);
            j->box->OnClick(msg);
            // G_SOURCE_REMOVE makes the callback run once per box.
            return G_SOURCE_REMOVE;
        },
        &job);
    return box->RunModal(parent);
}

class MessageBoxTest : public ::testing::Test {
protected:
    void SetUp() override {
        uitest::InitOnce();
        uitest::UseSkin();
        uitest::LoadProduct();
        parent = new ParentWnd;
        // The parent is shown so that a test can check whether a box hid it.
        parent->Create(nullptr, "parent", 0, 0, 0, 0, 448, 184);
        parent->ShowWindow(true, true);
    }
    void TearDown() override {
        parent->DestroyWindow();
        delete parent;
    }
    ParentWnd* parent = nullptr;
};

}  // namespace

// Each case gives the kind, the control clicked, the expected result and whether btn_no is
// visible. Every kind must show non-empty Yes and main texts. Kind 2 is the only one expected
// without the icon.
TEST_F(MessageBoxTest, ButtonsAndResultsPerKind) {
    struct Case {
        int kind;
        const char* click;
        int result;
        bool noVisible;
    } cases[] = {
        {2, "closebtn", 1, true},   // closing the cancel question means "continue"
        {2, "btn_yes", 1, true},    {3, "btn_yes", 1, false},  {4, "closebtn", 2, false},
        {8, "closebtn", 2, false},  {9, "btn_yes", 1, false},  {10, "closebtn", 2, false},
        {12, "btn_yes", 1, false},  {13, "btn_yes", 1, false}, {14, "closebtn", 2, false},
        {15, "btn_no", 2, true},    {15, "btn_yes", 1, true},
    };
    for (const auto& c : cases) {
        Seen seen;
        EXPECT_EQ(RunBox(c.kind, 0, parent->GetHWND(), c.click, seen), c.result) << c.kind << " " << c.click;
        EXPECT_EQ(seen.noVisible, c.noVisible) << c.kind;
        EXPECT_FALSE(seen.yes.empty()) << c.kind;
        EXPECT_FALSE(seen.main.empty()) << c.kind;
        EXPECT_EQ(seen.iconVisible, c.kind != 2) << c.kind;
    }
    // No button in the table hides the parent. The next test shows that kind 2's No does.
    EXPECT_TRUE(parent->IsWindowVisible());
}

TEST_F(MessageBoxTest, CancelsNoButtonHidesTheMainWindow) {
    Seen seen;
    // Kind 2's No returns 2 and also hides the parent window.
    EXPECT_EQ(RunBox(2, 0, parent->GetHWND(), "btn_no", seen), 2);
    EXPECT_FALSE(parent->IsWindowVisible());
    EXPECT_FALSE(seen.no.empty());
}

// Kinds 6 and 7 post exactly one WM_CLEAR_APP_DATA to the parent, whether Yes or the close button
// is pressed. Kind 8 posts nothing.
TEST_F(MessageBoxTest, TimeoutAndPackageBoxesAskToClearTheDownloadWhicheverWayTheyClose) {
    const std::pair<int, const char*> cases[] = {{6, "btn_yes"}, {6, "closebtn"}, {7, "btn_yes"}, {7, "closebtn"}};
    for (const auto& [kind, click] : cases) {
        parent->received.clear();
        Seen seen;
        RunBox(kind, 0, parent->GetHWND(), click, seen);
        // The request arrives as a posted message after RunModal has returned, so the loop is
        // turned for 30 ms to deliver it.
        uitest::Pump(30);
        EXPECT_EQ(parent->received, std::vector<UINT>({cvmsg::WM_CLEAR_APP_DATA})) << kind << " " << click;
    }
    parent->received.clear();
    Seen seen;
    RunBox(8, 0, parent->GetHWND(), "btn_yes", seen);
    uitest::Pump(30);
    EXPECT_TRUE(parent->received.empty());
}

TEST_F(MessageBoxTest, SpaceBoxShowsWholeMebibytes) {
    // 3221225472 bytes is 3072 MiB and 1610612736 bytes is 1536 MiB, each divided by 1048576. The
    // text must show both numbers and must not keep the raw "**1**" marker.
    CConfigure::GetInstance().setSpaceBytes(3221225472LL, 1610612736LL);
    Seen seen;
    RunBox(11, 0, parent->GetHWND(), "btn_yes", seen);
    EXPECT_NE(seen.main.find("1536MB"), std::string::npos) << seen.main;
    EXPECT_NE(seen.main.find("3072MB"), std::string::npos) << seen.main;
    EXPECT_EQ(seen.main.find("**1**"), std::string::npos);
}

TEST_F(MessageBoxTest, TextsFollowTheBoxLanguage) {
    Seen english, german;
    RunBox(9, 0, parent->GetHWND(), "btn_yes", english);
    // The same kind shown with language 0 and with language 4 must give different main texts.
    RunBox(9, 4, parent->GetHWND(), "btn_yes", german);
    EXPECT_NE(english.main, german.main);
}

TEST_F(MessageBoxTest, ALanguageFileWithoutMessagesGivesEmptyTexts) {
    // Replaces the English language file with one that holds only an install_page entry. The box
    // still runs, its texts come out empty, and closing it still gives 2.
    uitest::UseSkin({{"language/language_english.xml",
                      "<VerticalLayout><VerticalLayout name=\"language_english\">"
                      "<VerticalLayout name=\"install_page\"><Label name=\"install_btn\" text=\"Install\"/>"
                      "</VerticalLayout></VerticalLayout></VerticalLayout>"}});
    Seen seen;
    EXPECT_EQ(RunBox(9, 0, parent->GetHWND(), "closebtn", seen), 2);
    EXPECT_EQ(seen.main, "");
    EXPECT_EQ(seen.yes, "");
    EXPECT_EQ(seen.question, "");
}

TEST_F(MessageBoxTest, ABoxWithoutItsFormClosesAsNo) {
    // With MessageBox.xml taken out of the skin, RunModal with no parent returns 2 without any
    // click.
    uitest::UseSkin({{"MessageBox.xml", "<remove>"}});
    auto* box = new MessageBoxWnd(14, 0);
    EXPECT_EQ(box->RunModal(nullptr), 2);
}
