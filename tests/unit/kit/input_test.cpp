// Input through the host's entry points: clicks become "click" for the
// control under the pointer, links in rich text notify "link" with their
// index, options of a group keep one selected, the combo's list selects
// items, the edit takes typing, and presses in the caption drag the window.
#include "kit_fixture.h"

namespace {

using kittest::ClickAt;
using kittest::Of;
using kittest::RecordingWindow;

class InputTest : public ::testing::Test {
protected:
    void SetUp() override {
        kittest::SetUpKit();
        wnd_ = std::make_unique<RecordingWindow>("InstallMainWnd.xml");
        ASSERT_NE(wnd_->Create(nullptr, "test", 0, 0, 0, 0, 600, 400), nullptr);
        wnd_->ResizeClient(650, 571);
        kittest::Layout(*wnd_);
    }
    void TearDown() override { wnd_->DestroyWindow(); }

    void Click(const char* name) {
        cvkit::CControlUI* c = wnd_->Find(name);
        ASSERT_NE(c, nullptr) << name;
        ClickAt(*wnd_, kittest::Centre(c->GetPos()));
    }

    std::unique_ptr<RecordingWindow> wnd_;
};

TEST_F(InputTest, ClickAtCentreNotifiesClickWithTheName) {
    for (const char* name : {"install_btn", "closebtn", "minbtn", "browser_btn", "install_setting", "license_checkbox"}) {
        SCOPED_TRACE(name);
        wnd_->notifications.clear();
        Click(name);
        auto clicks = Of(wnd_->notifications, "click");
        ASSERT_EQ(clicks.size(), 1u);
        EXPECT_EQ(clicks[0].sender, name);
    }
}

TEST_F(InputTest, PressAndReleaseMustHitTheSameButton) {
    const cvkit::RECT rc = wnd_->Find("install_btn")->GetPos();
    const cvkit::POINT inside = kittest::Centre(rc);
    const cvkit::POINT outside{rc.left - 20, inside.y};
    wnd_->OnHostMouseDown(inside, inside, 1, 0, false, 0);
    wnd_->OnHostMouseMove(outside, 0);
    wnd_->OnHostMouseUp(outside, 1, 0);
    EXPECT_TRUE(Of(wnd_->notifications, "click").empty());
}

TEST_F(InputTest, DisabledOrHiddenButtonDoesNotClick) {
    wnd_->Find("install_btn")->SetEnabled(false);
    Click("install_btn");
    EXPECT_TRUE(Of(wnd_->notifications, "click").empty());
    wnd_->Find("install_btn")->SetEnabled(true);
    const cvkit::POINT at = kittest::Centre(wnd_->Find("browser_btn")->GetPos());
    wnd_->Find("browser_btn")->SetVisible(false);
    kittest::Layout(*wnd_);
    ClickAt(*wnd_, at);
    EXPECT_TRUE(Of(wnd_->notifications, "click").empty());
}

TEST_F(InputTest, InputIsIgnoredWhileDisabledForAModalChild) {
    wnd_->EnableInput(false);
    Click("install_btn");
    EXPECT_TRUE(wnd_->notifications.empty());
    wnd_->EnableInput(true);
    Click("install_btn");
    EXPECT_EQ(Of(wnd_->notifications, "click").size(), 1u);
}

// The first x (scanning the middle line) where the text has link index want.
cvkit::POINT FindLinkPoint(cvkit::CLabelUI* label, int want) {
    const cvkit::RECT rc = label->GetPos();
    for (int y = rc.top; y < rc.bottom; ++y) {
        for (int x = rc.left; x < rc.right; ++x) {
            if (label->LinkAt({x, y}) == want) return {x + 2, y};
        }
    }
    return {-1, -1};
}

TEST_F(InputTest, LinksInRichTextNotifyTheirIndex) {
    auto* link = static_cast<cvkit::CLabelUI*>(wnd_->Find("license_link")->GetInterface("Label"));
    link->SetText("{f 1}I agree to the{/f} {f 0}{a}{u}Privacy Policy{/u}{/a}{/f} {f 1}and{/f} {f 0}{a}{u}License Agreement{/u}{/a}{/f}");
    kittest::Layout(*wnd_);
    ASSERT_EQ(link->LinkCount(), 2);
    for (int index : {1, 0}) {
        SCOPED_TRACE(index);
        wnd_->notifications.clear();
        const cvkit::POINT pt = FindLinkPoint(link, index);
        ASSERT_GE(pt.x, 0);
        ClickAt(*wnd_, pt);
        auto links = Of(wnd_->notifications, "link");
        ASSERT_EQ(links.size(), 1u);
        EXPECT_EQ(links[0].sender, "license_link");
        EXPECT_EQ(links[0].wParam, static_cast<cvkit::WPARAM>(index));
    }
    // The plain words before the first link are no link.
    wnd_->notifications.clear();
    const cvkit::RECT rc = link->GetPos();
    ClickAt(*wnd_, {rc.left + 3, (rc.top + rc.bottom) / 2});
    EXPECT_TRUE(Of(wnd_->notifications, "link").empty());
    EXPECT_EQ(link->CursorAt(FindLinkPoint(link, 0)), cvkit::CursorKind::Hand);
}

TEST_F(InputTest, OptionGroupKeepsExactlyOneSelected) {
    auto* dots = static_cast<cvkit::CContainerUI*>(wnd_->Find("hor_option"));
    static_cast<cvkit::CTabLayoutUI*>(wnd_->Find("main_tablayout"))->SelectItem(1);
    wnd_->ResizeClient(650, 360);
    kittest::Layout(*wnd_);
    auto selectedIndex = [&] {
        int index = -1, count = 0;
        for (int i = 0; i < dots->GetCount(); ++i) {
            if (static_cast<cvkit::COptionUI*>(dots->GetItemAt(i))->IsSelected()) {
                index = i;
                ++count;
            }
        }
        return count == 1 ? index : -100 - count;
    };
    ASSERT_EQ(selectedIndex(), 0);
    ClickAt(*wnd_, kittest::Centre(dots->GetItemAt(2)->GetPos()));
    EXPECT_EQ(selectedIndex(), 2);
    // Two changes: dot 0 off, dot 2 on.
    auto changes = Of(wnd_->notifications, "selectchanged");
    ASSERT_EQ(changes.size(), 2u);
    // A click on the selected dot changes nothing.
    wnd_->notifications.clear();
    ClickAt(*wnd_, kittest::Centre(dots->GetItemAt(2)->GetPos()));
    EXPECT_EQ(selectedIndex(), 2);
    EXPECT_TRUE(Of(wnd_->notifications, "selectchanged").empty());
    // Selecting in code without a notification.
    static_cast<cvkit::COptionUI*>(dots->GetItemAt(4))->Selected(true, false);
    EXPECT_EQ(selectedIndex(), 4);
    EXPECT_TRUE(Of(wnd_->notifications, "selectchanged").empty());
    // Disabled with their container: a click does nothing.
    dots->SetEnabled(false);
    ClickAt(*wnd_, kittest::Centre(dots->GetItemAt(1)->GetPos()));
    EXPECT_EQ(selectedIndex(), 4);
}

TEST_F(InputTest, CheckBoxToggles) {
    auto* check = static_cast<cvkit::CCheckBoxUI*>(wnd_->Find("license_checkbox"));
    ASSERT_TRUE(check->GetCheck());
    Click("license_checkbox");
    EXPECT_FALSE(check->GetCheck());
    Click("license_checkbox");
    EXPECT_TRUE(check->GetCheck());
    EXPECT_EQ(Of(wnd_->notifications, "selectchanged").size(), 2u);
}

TEST_F(InputTest, ComboListSelectsAnItemWithItsUserData) {
    auto* combo = static_cast<cvkit::CComboUI*>(wnd_->Find("language_combox"));
    Click("language_combox");
    ASSERT_TRUE(combo->IsDropped());
    // The list does not fit below the box in the window: it opens above.
    const cvkit::RECT list = combo->GetPopupRect();
    EXPECT_EQ(list.bottom, combo->GetPos().top);
    EXPECT_EQ(list.right - list.left, 300);
    // The third visible row is "zh-cn".
    const cvkit::POINT row{list.left + 50, list.top + 1 + 28 * 2 + 14};
    ClickAt(*wnd_, row);
    EXPECT_FALSE(combo->IsDropped());
    auto selects = Of(wnd_->notifications, "itemselect");
    ASSERT_EQ(selects.size(), 1u);
    EXPECT_EQ(selects[0].wParam, 2u);
    EXPECT_EQ(combo->GetCurSel(), 2);
    EXPECT_EQ(combo->GetItemAt(combo->GetCurSel())->GetUserData(), "zh-cn");
    // A press outside closes the list without a choice.
    Click("language_combox");
    ASSERT_TRUE(combo->IsDropped());
    ClickAt(*wnd_, {640, 560});
    EXPECT_FALSE(combo->IsDropped());
    EXPECT_EQ(Of(wnd_->notifications, "itemselect").size(), 1u);
    // Removing items keeps the selection on the same item.
    combo->RemoveAt(0);
    EXPECT_EQ(combo->GetCurSel(), 1);
    EXPECT_EQ(combo->GetItemAt(1)->GetUserData(), "zh-cn");
}

TEST_F(InputTest, ComboListScrollsWithTheWheel) {
    auto* combo = static_cast<cvkit::CComboUI*>(wnd_->Find("language_combox"));
    Click("language_combox");
    const cvkit::RECT list = combo->GetPopupRect();
    const cvkit::POINT inside{list.left + 50, list.top + 20};
    EXPECT_EQ(combo->ItemAtPoint(inside), 0);
    for (int i = 0; i < 30; ++i) wnd_->OnHostScroll(inside, false);
    // Twenty rows of 28 in a 298-pixel list: the last rows come into view.
    EXPECT_EQ(combo->ItemAtPoint({list.left + 50, list.bottom - 3}), 19);
}

TEST_F(InputTest, EditTakesTypingWithCaretAndSelectAll) {
    auto* edit = static_cast<cvkit::CEditUI*>(wnd_->Find("install_file_path_edit"));
    edit->SetText("/opt/Lumora");
    Click("install_file_path_edit");
    // "autoselall": the first click selects everything.
    EXPECT_EQ(edit->GetSelText(), "/opt/Lumora");
    for (uint32_t cp : {uint32_t('/'), uint32_t('s'), uint32_t('r'), uint32_t('v'), uint32_t(0x03A9)}) wnd_->OnHostChar(cp);
    EXPECT_EQ(edit->GetText(), "/srv\xCE\xA9");
    wnd_->OnHostKeyDown(cvkit::VK_BACK, 0);
    EXPECT_EQ(edit->GetText(), "/srv");
    wnd_->OnHostKeyDown(cvkit::VK_HOME, 0);
    wnd_->OnHostKeyDown(cvkit::VK_DELETE, 0);
    EXPECT_EQ(edit->GetText(), "srv");
    wnd_->OnHostKeyDown(cvkit::VK_END, 0);
    wnd_->OnHostKeyDown(cvkit::VK_LEFT, cvkit::MK_SHIFT);
    EXPECT_EQ(edit->GetSelText(), "v");
    wnd_->OnHostKeyDown('A', cvkit::MK_CONTROL);
    EXPECT_EQ(edit->GetSelText(), "srv");
    wnd_->OnHostChar('x');
    EXPECT_EQ(edit->GetText(), "x");
    EXPECT_FALSE(Of(wnd_->notifications, "textchanged").empty());
    // Control characters are not text.
    wnd_->OnHostChar(0x07);
    EXPECT_EQ(edit->GetText(), "x");
}

TEST_F(InputTest, CaptionPressOnlyOutsideActiveControls) {
    // The top 60 pixels drag the window, except over buttons.
    EXPECT_TRUE(wnd_->PM().OnMouseDown({300, 30}, 0, false));
    wnd_->PM().OnMouseUp({300, 30}, 0);
    EXPECT_FALSE(wnd_->PM().OnMouseDown(kittest::Centre(wnd_->Find("closebtn")->GetPos()), 0, false));
    wnd_->PM().OnMouseUp(kittest::Centre(wnd_->Find("closebtn")->GetPos()), 0);
    EXPECT_FALSE(wnd_->PM().OnMouseDown({300, 100}, 0, false));
    wnd_->PM().OnMouseUp({300, 100}, 0);
}

}  // namespace
