// The skin's forms, loaded by the kit on the offscreen host: every control
// the window code looks up exists, with the sizes and places of the design.
#include <string>

#include "kit_fixture.h"

namespace {

using kittest::RecordingWindow;

// Windows opened through Open are owned by windows_ and destroyed in TearDown, so a fatal
// assertion in the middle of a test still releases them.
class SkinFormsTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::SetUpKit(); }

    // Creates a window on form with the client size w x h and lays it out.
    RecordingWindow* Open(const std::string& form, int w = 0, int h = 0) {
        auto* wnd = new RecordingWindow(form);
        // Stored before Create, so TearDown frees the window even when creation fails.
        windows_.emplace_back(wnd);
        EXPECT_NE(wnd->Create(nullptr, "test", 0, 0, 0, 0, 600, 400), nullptr);
        // With w left at 0 the client keeps the size the form sets; the message boxes still end up
        // 448 x 184 although Create asks for 600 x 400.
        if (w > 0) wnd->ResizeClient(w, h);
        // One layout pass, so every GetPos already holds its final rectangle when the test reads
        // it.
        kittest::Layout(*wnd);
        return wnd;
    }

    void TearDown() override {
        // Windows are destroyed first; clearing the vector then frees the objects.
        for (auto& w : windows_) w->DestroyWindow();
        windows_.clear();
    }

    std::vector<std::unique_ptr<RecordingWindow>> windows_;
};

// One expected rectangle per named control. Width and height are always compared; left and top
// only when they are 0 or more.
struct Placement {
    const char* name;
    int width;
    int height;
    int left;  // -1: not checked
    int top;   // -1: not checked
};

// SCOPED_TRACE tags each failure with the control's name. A missing control trips ASSERT_NE, which
// returns from this helper, so the rows after it go unchecked while the calling test carries on.
// Width is right minus left: install_btn at left 225 and width 200 ends at 425.
void ExpectPlacements(RecordingWindow* wnd, const std::vector<Placement>& table) {
    for (const Placement& p : table) {
        SCOPED_TRACE(p.name);
        cvkit::CControlUI* c = wnd->Find(p.name);
        ASSERT_NE(c, nullptr);
        const cvkit::RECT& rc = c->GetPos();
        EXPECT_EQ(rc.right - rc.left, p.width);
        EXPECT_EQ(rc.bottom - rc.top, p.height);
        if (p.left >= 0) {
            EXPECT_EQ(rc.left, p.left);
        }
        if (p.top >= 0) {
            EXPECT_EQ(rc.top, p.top);
        }
    }
}

TEST_F(SkinFormsTest, MainFormHoldsEveryNamedControl) {
    RecordingWindow* wnd = Open("InstallMainWnd.xml");
    // The main form sets its initial size to 650 x 560 and a caption 60 px high.
    EXPECT_EQ(wnd->PM().GetInitSize().cx, 650);
    EXPECT_EQ(wnd->PM().GetInitSize().cy, 560);
    EXPECT_EQ(wnd->PM().GetCaptionRect().bottom, 60);
    const char* names[] = {
        "root_layout", "main_tablayout", "backgroudlayout", "page_layout", "text_product_name", "install_btn",
        "extra_text", "layout_bottom_set", "license_checkbox", "license_link", "install_setting",
        "layout_install_ok", "logo_install_ok", "label_install_ok", "start_app", "text_startshortcut",
        "layout_install_fail", "logo_install_fail", "label_install_fail", "text_fail_advice", "retry_btn", "minbtn",
        "closebtn", "set_layout", "license_text_layout", "license_text", "select_language_text", "language_combox",
        "install_path_text", "install_file_path_edit", "browser_btn", "space_need", "space_free",
        "agree_improvement_checkbox", "agree_improvement", "hor_banner", "hor_option", "install_label",
        "install_minbtn", "install_progress", "anima_text_1", "anima_text_2", "anima_text_3", "anima_text_4",
        "anima_text_5", "license_english", "license_japanese", "license_russian", "license_spanish", "license_french",
        "license_german", "license_chinese", "license_portuguese", "license_chinesetrad", "license_italiano",
        "license_arabic", "Product_config", "Downloader_id"};
    // The streamed name identifies which control was not found.
    for (const char* name : names) EXPECT_NE(wnd->Find(name), nullptr) << name;

    // The classes the window code casts to.
    EXPECT_NE(wnd->Find("main_tablayout")->GetInterface("TabLayout"), nullptr);
    // The later tests static_cast these controls to these classes, which is valid only because
    // these interface checks pass.
    EXPECT_NE(wnd->Find("page_layout")->GetInterface("TabLayout"), nullptr);
    EXPECT_NE(wnd->Find("set_layout")->GetInterface("TabLayout"), nullptr);
    EXPECT_NE(wnd->Find("install_progress")->GetInterface("ProgressEx"), nullptr);
    EXPECT_NE(wnd->Find("install_setting")->GetInterface("OptionEx"), nullptr);
    EXPECT_NE(wnd->Find("logo_install_ok")->GetInterface("ControlEx"), nullptr);
    EXPECT_NE(wnd->Find("logo_install_fail")->GetInterface("ControlEx"), nullptr);
    EXPECT_NE(wnd->Find("license_checkbox")->GetInterface("CheckBox"), nullptr);
    EXPECT_NE(wnd->Find("language_combox")->GetInterface("Combo"), nullptr);
    EXPECT_NE(wnd->Find("install_file_path_edit")->GetInterface("Edit"), nullptr);
    EXPECT_NE(wnd->Find("license_english")->GetInterface("RichEdit"), nullptr);
    // Product_config exists but starts hidden.
    EXPECT_EQ(wnd->Find("Product_config")->IsVisible(), false);
}

TEST_F(SkinFormsTest, FrontPageWithoutSettingsPanel) {
    // A 650 x 371 client shows only the front page; all three tab layouts sit at their default
    // selections.
    RecordingWindow* wnd = Open("InstallMainWnd.xml", 650, 371);
    auto* mainTab = static_cast<cvkit::CTabLayoutUI*>(wnd->Find("main_tablayout"));
    auto* pageTab = static_cast<cvkit::CTabLayoutUI*>(wnd->Find("page_layout"));
    auto* setTab = static_cast<cvkit::CTabLayoutUI*>(wnd->Find("set_layout"));
    EXPECT_EQ(mainTab->GetCurSel(), 0);
    EXPECT_EQ(pageTab->GetCurSel(), 0);
    EXPECT_EQ(setTab->GetCurSel(), 1);
    // Worked numbers: install_btn at 225 is (650 - 200) / 2, centred; extra_text runs 32 to 618,
    // 32 px from each edge; layout_bottom_set runs 323 to 371, flush with the client bottom.
    // license_link ends at 42 + 420 = 462, where install_setting starts, and 462 + 172 = 634
    // leaves 16 px on the right.
    ExpectPlacements(wnd, {
                              {"backgroudlayout", 650, 371, 0, 0},
                              {"install_btn", 200, 46, 225, -1},
                              {"text_product_name", 650, 26, -1, 172},
                              {"extra_text", 586, 35, 32, -1},
                              {"layout_bottom_set", 650, 48, 0, 323},
                              {"license_checkbox", 16, 16, 16, -1},
                              {"license_link", 420, 32, 42, -1},
                              {"install_setting", 172, 16, 462, -1},
                              {"minbtn", 20, 20, 590, 10},
                              {"closebtn", 20, 20, 620, 10},
                          });
    auto* check = static_cast<cvkit::CCheckBoxUI*>(wnd->Find("license_checkbox"));
    // The licence box starts ticked.
    EXPECT_TRUE(check->GetCheck());
    // The settings panel lies below the visible area.
    EXPECT_EQ(wnd->Find("set_layout")->GetPos().top, 371);
}

TEST_F(SkinFormsTest, SettingsPanelFillsTheTallWindow) {
    // 200 px more than the front page, so set_layout fills rows 371 to 571. browser_btn starts at
    // 510, 10 px after the edit's end at 30 + 470 = 500.
    RecordingWindow* wnd = Open("InstallMainWnd.xml", 650, 571);
    ExpectPlacements(wnd, {
                              {"set_layout", 650, 200, 0, 371},
                              {"language_combox", 300, 28, 30, -1},
                              {"install_file_path_edit", 470, 28, 30, -1},
                              {"browser_btn", 110, 28, 510, -1},
                          });
    auto* combo = static_cast<cvkit::CComboUI*>(wnd->Find("language_combox"));
    // Twenty languages. The code in each item's user data, checked in order below, pairs each row
    // with its language.
    ASSERT_EQ(combo->GetCount(), 20);
    EXPECT_EQ(combo->GetCurSel(), 0);
    // The shown text carries a leading space as the form writes it.
    EXPECT_EQ(combo->GetText(), " English");
    const char* codes[] = {"en", "ja", "zh-cn", "es", "de", "fr", "ru", "pt", "ar", "it",
                           "zh-tw", "ko", "nl", "id", "tr", "hi", "th", "my", "se", "cz"};
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(combo->GetItemAt(i)->GetUserData(), codes[i]) << i;
        EXPECT_EQ(combo->GetItemAt(i)->GetFixedHeight(), 28) << i;
    }
    auto* edit = static_cast<cvkit::CEditUI*>(wnd->Find("install_file_path_edit"));
    // Left text padding of 10 px inside the path edit.
    EXPECT_EQ(edit->GetTextPadding().left, 10);
}

TEST_F(SkinFormsTest, RunningPageCarouselAndBar) {
    RecordingWindow* wnd = Open("InstallMainWnd.xml", 650, 360);
    // Selecting the running page changes which controls are visible, so a second layout is needed
    // before positions are read.
    static_cast<cvkit::CTabLayoutUI*>(wnd->Find("main_tablayout"))->SelectItem(1);
    kittest::Layout(*wnd);
    // install_label spans the row between 16 px margins less the minimise button: with a 72 px
    // button that is 650 - 32 - 72 = 546. The dots at 284 to 290 lie inside the banner's 300 rows,
    // and the bar at 354 to 360 ends at the client bottom.
    ExpectPlacements(wnd, {
                              {"hor_banner", 650, 300, 0, 0},
                              {"hor_option", 650, 6, 0, 284},
                              {"install_label", 650 - 16 - 16 - wnd->Find("install_minbtn")->GetWidth(), 28, 16, 313},
                              {"install_progress", 590, 6, 30, 354},
                          });
    EXPECT_GE(wnd->Find("install_minbtn")->GetWidth(), 72);
    auto* banner = static_cast<cvkit::CContainerUI*>(wnd->Find("hor_banner"));
    ASSERT_EQ(banner->GetCount(), 5);
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(banner->GetItemAt(i)->GetFixedWidth(), 650);
        EXPECT_EQ(banner->GetItemAt(i)->GetFixedHeight(), 300);
        // The banner's item i has background image i + 1, so the five items use anima 1 to 5.
        EXPECT_EQ(banner->GetItemAt(i)->GetBkImage(), "skin\\anima\\" + std::to_string(i + 1) + ".png");
    }
    auto* dots = static_cast<cvkit::CContainerUI*>(wnd->Find("hor_option"));
    ASSERT_EQ(dots->GetCount(), 5);
    int selected = 0;
    for (int i = 0; i < 5; ++i) {
        // A null GetInterface means the item is not an option; the assertion guards the calls
        // below.
        auto* dot = static_cast<cvkit::COptionUI*>(dots->GetItemAt(i)->GetInterface("Option"));
        ASSERT_NE(dot, nullptr);
        EXPECT_EQ(dot->GetGroup(), "image_play_option");
        EXPECT_EQ(dot->GetWidth(), 16);
        EXPECT_EQ(dot->GetHeight(), 6);
        selected += dot->IsSelected() ? 1 : 0;
    }
    // Exactly one dot in the group is selected, and the next check makes it the first.
    EXPECT_EQ(selected, 1);
    EXPECT_TRUE(static_cast<cvkit::COptionUI*>(dots->GetItemAt(0))->IsSelected());
    // Five dots of 16 centred in 650.
    EXPECT_EQ(dots->GetItemAt(0)->GetPos().left, (650 - 80) / 2);
    auto* bar = static_cast<cvkit::CProgressUI*>(wnd->Find("install_progress")->GetInterface("Progress"));
    EXPECT_EQ(bar->GetMinValue(), 0);
    EXPECT_EQ(bar->GetMaxValue(), 100);
    EXPECT_TRUE(bar->IsHorizontal());
    // The cast to CProgressExUI relies on install_progress having the ProgressEx interface,
    // checked in the main form test.
    EXPECT_EQ(static_cast<cvui::CProgressExUI*>(bar)->GetMoveForeImage(), "skin\\bar.png");
}

TEST_F(SkinFormsTest, ResultPageIconsAndButtons) {
    RecordingWindow* wnd = Open("InstallMainWnd.xml", 650, 371);
    // Selects the result page and lays out again, so the success layout's positions are real.
    static_cast<cvkit::CTabLayoutUI*>(wnd->Find("page_layout"))->SelectItem(1);
    kittest::Layout(*wnd);
    ExpectPlacements(wnd, {
                              {"logo_install_ok", 80, 80, 285, 90},
                              {"start_app", 200, 46, 225, -1},
                          });
    // The failure layout starts hidden; the test swaps the two by hand and lays out again before
    // checking it.
    EXPECT_FALSE(wnd->Find("layout_install_fail")->IsVisible());
    wnd->Find("layout_install_ok")->SetVisible(false);
    wnd->Find("layout_install_fail")->SetVisible(true);
    kittest::Layout(*wnd);
    ExpectPlacements(wnd, {
                              {"logo_install_fail", 80, 80, 285, -1},
                              {"text_fail_advice", 586, 32, 32, -1},
                              {"retry_btn", 200, 46, 225, -1},
                          });
    const cvkit::CControlUI* icon = wnd->Find("logo_install_ok");
    EXPECT_EQ(icon->GetBkColor(), 0x198372FFu);
    EXPECT_EQ(icon->GetBorderColor(), 0xFF8372FFu);
    EXPECT_EQ(icon->GetBorderSize(), 3);
    // Rounding of 40 on an 80 px square: half the side on each corner.
    EXPECT_EQ(icon->GetColorRound().cx, 40);
    EXPECT_EQ(icon->GetBorderRound().cx, 40);
}

TEST_F(SkinFormsTest, MessageBoxForms) {
    for (const char* form : {"MessageBox.xml", "MessageBox_down.xml"}) {
        SCOPED_TRACE(form);
        RecordingWindow* wnd = Open(form);
        // Both forms set a 448 x 184 client, whatever size Create asked for.
        EXPECT_EQ(wnd->GetClientSize().cx, 448);
        EXPECT_EQ(wnd->GetClientSize().cy, 184);
        // closebtn at 418 ends at 438, 10 px from the right edge.
        ExpectPlacements(wnd, {{"btn_yes", 196, 32, -1, -1}, {"closebtn", 20, 20, 418, 10}, {"iconimage", 20, 20, -1, -1}});
        EXPECT_NE(wnd->Find("msg_describe"), nullptr);
        ASSERT_NE(wnd->Find("msg_question"), nullptr);
        EXPECT_FALSE(wnd->Find("msg_question")->IsVisible());
    }
    // Open appends in order, so front() is the MessageBox.xml window; only that form is checked
    // for btn_no.
    ExpectPlacements(windows_.front().get(), {{"btn_no", 130, 32, -1, -1}});
}

TEST_F(SkinFormsTest, AnimationWindowForm) {
    RecordingWindow* wnd = Open("transWnd.xml");
    EXPECT_EQ(wnd->GetClientSize().cx, 320);
    EXPECT_EQ(wnd->GetClientSize().cy, 320);
    // The caption reaches 320, the full client height, so the caption rect covers the whole
    // window.
    EXPECT_EQ(wnd->PM().GetCaptionRect().bottom, 320);
    // version at 60 with width 200 ends at 260, 60 px from each side.
    ExpectPlacements(wnd, {{"foreImage", 320, 320, 0, 0}, {"version", 200, 50, 60, 176}});
    EXPECT_EQ(wnd->Find("foreImage")->GetBkImage(), "skin/gif/bg00.png");
    EXPECT_EQ(wnd->Find("version")->GetText(), "Lumora Pixelle");
    // Its font 0 is its own, not the table's.
    const cvkit::TFontInfo* f = wnd->PM().GetFont(0);
    EXPECT_EQ(f->face, "Microsoft YaHei");
    // The main form's font 0 is size 14 (see FontTable), so this 18 shows the form's own
    // definition wins.
    EXPECT_EQ(f->size, 18);
}

TEST_F(SkinFormsTest, FontTable) {
    RecordingWindow* wnd = Open("InstallMainWnd.xml");
    struct Row {
        int id;
        const char* face;
        int size;
        bool bold, italic, underline;
    };
    const Row rows[] = {{0, "Tahoma", 14, false, false, false},          {2, "Tahoma", 18, true, false, false},
                        {5, "Tahoma", 13, false, true, false},           {6, "Times New Roman", 14, false, false, false},
                        {16, "Tahoma", 13, false, false, true},          {17, "Microsoft YaHei", 20, false, false, false},
                        {21, "Microsoft YaHei", 12, true, false, false}, {23, "Times New Roman", 12, false, false, false},
                        {25, "batang", 14, true, false, false},          {26, "Meiryo UI", 14, true, false, false},
                        {27, "Tahoma", 14, true, false, false}};
    // Fonts are looked up by id; the ids are sparse and only the listed ones are checked.
    for (const Row& r : rows) {
        SCOPED_TRACE(r.id);
        const cvkit::TFontInfo* f = wnd->PM().GetFont(r.id);
        EXPECT_EQ(f->face, r.face);
        EXPECT_EQ(f->size, r.size);
        EXPECT_EQ(f->bold, r.bold);
        EXPECT_EQ(f->italic, r.italic);
        EXPECT_EQ(f->underline, r.underline);
    }
    // The carousel's font look-up: weight 400 faces exist, the bold-only ones do not.
    EXPECT_EQ(wnd->PM().GetFontIndex("Microsoft YaHei", 14, false, false, false), 24);
    EXPECT_EQ(wnd->PM().GetFontIndex("Times New Roman", 14, false, false, false), 6);
    // The only size 14 font with that face (id 26) is bold, so a plain lookup finds nothing and
    // returns -1; the plain size 14 face at id 6 is found.
    EXPECT_EQ(wnd->PM().GetFontIndex("Meiryo UI", 14, false, false, false), -1);
}

TEST_F(SkinFormsTest, PicturesHaveTheirSizes) {
    struct Pic {
        const char* path;
        int w, h;
    };
    const Pic pics[] = {
        {"skin\\logo.png", 80, 80},         {"skin\\logo_left_top.png", 650, 200}, {"skin\\backgroud_nologo.png", 650, 322},
        {"skin\\bg_bottom.png", 650, 200},  {"skin\\bg_setting.png", 650, 200},    {"skin\\bkprogress.png", 590, 6},
        {"skin\\bar.png", 40, 6},           {"skin\\btn_browse.png", 440, 28},     {"skin\\button_min.png", 80, 20},
        {"skin\\button_close.png", 80, 20}, {"skin\\checkbox_normal.png", 16, 16}, {"skin\\checkbox_selected.png", 16, 16},
        {"skin\\checkbox_h.png", 20, 20},   {"skin\\checkbox_p.png", 20, 20},      {"skin\\Combo_nor.png", 300, 28},
        {"skin\\combo_over.png", 300, 28},  {"skin\\bg_message.png", 448, 164},    {"skin\\btn_yes.png", 784, 32},
        {"skin\\btn_no.png", 520, 32},      {"skin\\message_warn.png", 20, 20},    {"skin\\waiting.png", 320, 320},
        {"skin\\logo_running.png", 64, 64}, {"skin\\anima\\1.png", 650, 300},      {"skin\\anima\\4.png", 650, 300},
        {"skin/gif/bg00.png", 320, 320},    {"skin/gif/bg20.png", 320, 320},       {"scrollbar.bmp", 9, 36},
    };
    // GetImage is static and takes the path as written, with backslashes or forward slashes.
    for (const Pic& p : pics) {
        SCOPED_TRACE(p.path);
        const cvkit::TImageInfo* info = cvkit::CPaintManagerUI::GetImage(p.path);
        ASSERT_NE(info, nullptr);
        // Strip widths are whole multiples of their controls: btn_yes 784 = 4 x 196, btn_no 520 =
        // 4 x 130, button_min 80 = 4 x 20.
        EXPECT_EQ(info->width, p.w);
        EXPECT_EQ(info->height, p.h);
    }
    // Only four carousel pictures and 21 frames exist.
    EXPECT_EQ(cvkit::CPaintManagerUI::GetImage("skin\\anima\\5.png"), nullptr);
    EXPECT_EQ(cvkit::CPaintManagerUI::GetImage("skin/gif/bg21.png"), nullptr);
}

}  // namespace
