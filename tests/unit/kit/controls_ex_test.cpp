// The skin's own controls: the marks of the result icon, the settings
// chevron, the carousel dots, and the highlight that runs over the progress
// bar with its steps, its restart rule and its timer.
#include <cmath>
#include <fstream>

#include "kit_fixture.h"

namespace {

using kittest::RecordingWindow;

// A form in a temporary file (the kit reads absolute paths from disk).
std::string WriteForm(const std::string& name, const std::string& xml) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << xml;
    return path;
}

struct Pixel {
    int a, r, g, b;
};

Pixel At(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    const unsigned char* data = cairo_image_surface_get_data(s);
    const int stride = cairo_image_surface_get_stride(s);
    uint32_t v = *reinterpret_cast<const uint32_t*>(data + y * stride + x * 4);
    return Pixel{static_cast<int>(v >> 24), static_cast<int>((v >> 16) & 0xFF), static_cast<int>((v >> 8) & 0xFF),
                 static_cast<int>(v & 0xFF)};
}

class ControlsExTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::SetUpKit(); }

    std::unique_ptr<RecordingWindow> Open(const std::string& file, const std::string& xml) {
        auto wnd = std::make_unique<RecordingWindow>(WriteForm(file, xml));
        EXPECT_NE(wnd->Create(nullptr, "t", 0, 0, 0, 0, 100, 100), nullptr);
        kittest::Layout(*wnd);
        return wnd;
    }

    // Paints the whole window (pictures load and timers start on paint).
    cairo_surface_t* Paint(RecordingWindow& wnd) { return cvkit::RenderWindow(wnd); }
    void PaintAndDrop(RecordingWindow& wnd) { cairo_surface_destroy(Paint(wnd)); }
};

TEST(MarkGeometry, CheckMarkCornerOfAnEightyPixelIcon) {
    for (cvkit::RECT rc : {cvkit::RECT{0, 0, 80, 80}, cvkit::RECT{285, 90, 365, 170}}) {
        cvui::MarkLine lines[2];
        cvui::CheckMarkLines(rc, lines);
        // Both strokes end in the corner, 38 right and 52.92 down from the top-left corner.
        EXPECT_DOUBLE_EQ(lines[0].x2 - rc.left, 38.0);
        EXPECT_NEAR(lines[0].y2 - rc.top, 52.92, 1e-9);
        EXPECT_DOUBLE_EQ(lines[1].x2, lines[0].x2);
        EXPECT_DOUBLE_EQ(lines[1].y2, lines[0].y2);
        EXPECT_DOUBLE_EQ(lines[0].x1 - rc.left, 25.0);
        EXPECT_DOUBLE_EQ(lines[0].y1 - rc.top, 42.0);
        EXPECT_DOUBLE_EQ(rc.right - lines[1].x1, 23.5);
        EXPECT_DOUBLE_EQ(lines[1].y1 - rc.top, 26.5);
    }
}

TEST(MarkGeometry, CrossAndChevron) {
    cvui::MarkLine cross[2];
    cvui::CrossLines({0, 0, 80, 80}, cross);
    EXPECT_DOUBLE_EQ(cross[0].x1, 25.83);
    EXPECT_DOUBLE_EQ(cross[0].x2, 80 - 25.83);
    EXPECT_DOUBLE_EQ(cross[1].x1, 80 - 25.83);
    EXPECT_DOUBLE_EQ(cross[1].y2, 80 - 25.83);
    cvui::MarkLine up[2], down[2];
    cvui::ChevronLines({0, 0, 172, 16}, true, up);
    cvui::ChevronLines({0, 0, 172, 16}, false, down);
    // Apex at right - 8; up: top + 6, down: top + 11.
    EXPECT_DOUBLE_EQ(up[0].x2, 164);
    EXPECT_DOUBLE_EQ(up[0].y2, 6);
    EXPECT_DOUBLE_EQ(up[0].x1, 159);
    EXPECT_DOUBLE_EQ(up[0].y1, 11);
    EXPECT_DOUBLE_EQ(up[1].x1, 169);
    EXPECT_DOUBLE_EQ(down[0].y2, 11);
    EXPECT_DOUBLE_EQ(down[0].y1, 6);
}

const char* kIconForm =
    "<Window size=\"100,100\"><VerticalLayout inset=\"10,10,10,10\">"
    "<ControlEx name=\"logo_install_ok\" width=\"80\" height=\"80\" bkcolor=\"#198372FF\" colorround=\"40\" "
    "bordercolor=\"#FF8372FF\" borderround=\"40\" bordersize=\"3\"/></VerticalLayout></Window>";

TEST_F(ControlsExTest, CheckMarkIsDrawnInTheBorderColour) {
    auto wnd = Open("icon.xml", kIconForm);
    cairo_surface_t* s = Paint(*wnd);
    // The corner of the mark (10 + 38, 10 + 52.92), a point on the first stroke, and a point off the mark.
    const Pixel corner = At(s, 48, 62);
    const Pixel stroke = At(s, 10 + 31, 10 + 47);
    const Pixel off = At(s, 10 + 40, 10 + 20);
    for (const Pixel& p : {corner, stroke}) {
        EXPECT_NEAR(p.r, 0x83, 12);
        EXPECT_NEAR(p.g, 0x72, 12);
        EXPECT_NEAR(p.b, 0xFF, 12);
    }
    // Off the mark: the pale fill (#19 alpha of the theme over white).
    EXPECT_GT(off.g, 0xE0);
    cairo_surface_destroy(s);
}

TEST_F(ControlsExTest, PartialRepaintDrawsTheSameMark) {
    auto wnd = Open("icon.xml", kIconForm);
    cairo_surface_t* full = Paint(*wnd);
    // Repaint only a part crossing the mark over a magenta fill.
    cairo_surface_t* part = Paint(*wnd);
    const cvkit::RECT sub{35, 45, 70, 75};
    cairo_t* cr = cairo_create(part);
    cairo_rectangle(cr, sub.left, sub.top, sub.right - sub.left, sub.bottom - sub.top);
    cairo_set_source_rgb(cr, 1, 0, 1);
    cairo_fill(cr);
    wnd->PM().Paint(cr, sub);
    cairo_destroy(cr);
    int differing = 0;
    for (int y = sub.top; y < sub.bottom; ++y) {
        for (int x = sub.left; x < sub.right; ++x) {
            const Pixel a = At(full, x, y), b = At(part, x, y);
            // Anti-aliasing at the clip edge may differ by a few levels; a misplaced mark differs by far more.
            if (std::abs(a.r - b.r) > 8 || std::abs(a.g - b.g) > 8 || std::abs(a.b - b.b) > 8) {
                ++differing;
                ADD_FAILURE() << "at " << x << "," << y << ": " << a.r << "/" << a.g << "/" << a.b << " vs " << b.r << "/"
                              << b.g << "/" << b.b;
            }
        }
    }
    EXPECT_EQ(differing, 0);
    cairo_surface_destroy(full);
    cairo_surface_destroy(part);
}

TEST_F(ControlsExTest, CarouselDotIsADiscUnlessSelected) {
    auto wnd = Open("dots.xml",
                    "<Window size=\"40,6\"><HorizontalLayout>"
                    "<OptionEx name=\"a\" group=\"image_play_option\" width=\"16\" height=\"6\" bkcolor=\"#7F8372FF\" "
                    "selectedbkcolor=\"#FF8372FF\" colorround=\"3,3\" selected=\"true\"/>"
                    "<OptionEx name=\"b\" group=\"image_play_option\" width=\"16\" height=\"6\" bkcolor=\"#7F8372FF\" "
                    "selectedbkcolor=\"#FF8372FF\" colorround=\"3,3\"/>"
                    "</HorizontalLayout></Window>");
    cairo_surface_t* s = Paint(*wnd);
    // Selected "a": a 16 x 6 pill, opaque theme colour across.
    EXPECT_NEAR(At(s, 8, 3).b, 0xFF, 2);
    EXPECT_NEAR(At(s, 8, 3).r, 0x83, 2);
    EXPECT_LT(At(s, 4, 3).g, 0x90);
    // Unselected "b": only the middle 6 pixels (16 + 5 .. 16 + 11) are painted.
    EXPECT_GT(At(s, 16 + 2, 3).g, 0xF0);   // white background
    EXPECT_GT(At(s, 16 + 13, 3).g, 0xF0);
    EXPECT_LT(At(s, 16 + 8, 3).g, 0xC0);   // half-transparent theme colour
    cairo_surface_destroy(s);
}

const char* kBarForm =
    "<Window size=\"590,6\"><VerticalLayout>"
    "<ProgressEx name=\"bar\" height=\"6\" hor=\"true\" min=\"0\" max=\"100\" bkcolor=\"#FFFFFFFF\" "
    "forecolor=\"#FF8372FF\" moveforeimage=\"skin\\bar.png\"/></VerticalLayout></Window>";

class ProgressHighlightTest : public ControlsExTest {
protected:
    void SetUp() override {
        ControlsExTest::SetUp();
        wnd_ = Open("bar.xml", kBarForm);
        bar_ = static_cast<cvui::CProgressExUI*>(wnd_->Find("bar")->GetInterface("ProgressEx"));
        ASSERT_NE(bar_, nullptr);
    }
    void TearDown() override { wnd_->DestroyWindow(); }
    void Tick() {
        cvkit::TEventUI e;
        e.Type = cvkit::UIEVENT_TIMER;
        e.wParam = cvui::CProgressExUI::kHighlightTimer;
        bar_->Event(e);
        PaintAndDrop(*wnd_);
    }

    std::unique_ptr<RecordingWindow> wnd_;
    cvui::CProgressExUI* bar_ = nullptr;
};

TEST_F(ProgressHighlightTest, NothingAtZero) {
    bar_->SetValue(0);
    PaintAndDrop(*wnd_);
    EXPECT_FALSE(bar_->HasMoveImage());
    EXPECT_FALSE(bar_->IsHighlightTimerRunning());
    EXPECT_EQ(bar_->GetMovingRect().right, 0);
}

TEST_F(ProgressHighlightTest, MovesByTheStepOfTheValueAndRestartsAtTheEnd) {
    struct Case {
        int value;
        int step;
    };
    // 590 pixels, picture 40 x 6: step = value * 20 / 100, at least 1.
    for (Case c : {Case{3, 1}, Case{50, 10}, Case{95, 19}}) {
        SCOPED_TRACE(c.value);
        bar_->SetValue(c.value);
        PaintAndDrop(*wnd_);
        ASSERT_TRUE(bar_->HasMoveImage());
        EXPECT_TRUE(bar_->IsHighlightTimerRunning());
        const int fill = c.value * 590 / 100;
        int left = bar_->GetMovingRect().left;
        for (int t = 0; t < 200; ++t) {
            Tick();
            const cvkit::RECT& m = bar_->GetMovingRect();
            const int expected = left + c.step;
            if (std::min(fill, expected + 40) - expected < 20) {
                // Fewer than half the picture fits: back to the start of the fill.
                EXPECT_EQ(m.left, 0) << "tick " << t;
            } else {
                EXPECT_EQ(m.left, expected) << "tick " << t;
                EXPECT_EQ(m.right, std::min(fill, expected + 40)) << "tick " << t;
                EXPECT_EQ(m.bottom - m.top, 6);
            }
            left = m.left;
        }
    }
}

TEST_F(ProgressHighlightTest, NarrowFillKeepsRestartingAndDrawsNothing) {
    bar_->SetValue(3);  // 17 pixels filled: less than half the picture
    cairo_surface_t* s = Paint(*wnd_);
    EXPECT_EQ(bar_->GetMovingRect().left, 0);
    // Only the fill colour: no white from the highlight.
    for (int x = 0; x < 17; ++x) EXPECT_LT(At(s, x, 3).g, 0x80) << x;
    cairo_surface_destroy(s);
    Tick();
    Tick();
    EXPECT_EQ(bar_->GetMovingRect().left, 0);
}

TEST_F(ProgressHighlightTest, HighlightIsDrawnOverTheFill) {
    bar_->SetValue(50);
    cairo_surface_t* s = Paint(*wnd_);
    // The picture is lighter than the plain fill near its bright part (60 % of 40).
    EXPECT_GT(At(s, 24, 3).g, 0xA0);
    EXPECT_NEAR(At(s, 200, 3).g, 0x72, 2);
    cairo_surface_destroy(s);
}

TEST_F(ProgressHighlightTest, FullBarStopsAndLaterRiseStartsAgain) {
    bar_->SetValue(40);
    PaintAndDrop(*wnd_);
    Tick();
    Tick();
    EXPECT_GT(bar_->GetMovingRect().left, 0);
    bar_->SetValue(100);
    PaintAndDrop(*wnd_);
    EXPECT_FALSE(bar_->HasMoveImage());
    EXPECT_FALSE(bar_->IsHighlightTimerRunning());
    EXPECT_EQ(bar_->GetMovingRect().left, 0);
    EXPECT_EQ(bar_->GetMovingRect().right, 0);
    bar_->SetValue(0);
    PaintAndDrop(*wnd_);
    EXPECT_FALSE(bar_->IsHighlightTimerRunning());
    bar_->SetValue(30);
    PaintAndDrop(*wnd_);
    EXPECT_TRUE(bar_->HasMoveImage());
    EXPECT_TRUE(bar_->IsHighlightTimerRunning());
    EXPECT_EQ(bar_->GetMovingRect().left, 0);
    EXPECT_EQ(bar_->GetMovingRect().right, 40);
}

TEST_F(ProgressHighlightTest, TimerMovesTheHighlightOnTheMainLoop) {
    bar_->SetValue(50);
    PaintAndDrop(*wnd_);
    ASSERT_TRUE(kittest::PumpUntil([&] { return bar_->GetMovingRect().left >= 10; }));
    EXPECT_EQ(bar_->GetMovingRect().left % 10, 0);
}

TEST_F(ProgressHighlightTest, MissingPictureMeansNoHighlightAndRetries) {
    bar_->SetMoveForeImage("skin\\no_such_bar.png");
    bar_->SetValue(50);
    PaintAndDrop(*wnd_);
    EXPECT_FALSE(bar_->HasMoveImage());
    EXPECT_FALSE(bar_->IsHighlightTimerRunning());
    bar_->SetMoveForeImage("skin\\bar.png");
    PaintAndDrop(*wnd_);
    EXPECT_TRUE(bar_->HasMoveImage());
    // The attribute name is compared without case; a new picture drops the loaded one.
    bar_->SetAttribute("MoveForeImage", "skin\\bkprogress.png");
    EXPECT_EQ(bar_->GetMoveForeImage(), "skin\\bkprogress.png");
    EXPECT_FALSE(bar_->HasMoveImage());
}

TEST_F(ProgressHighlightTest, DestroyingTheBarStopsItsTimer) {
    bar_->SetValue(50);
    PaintAndDrop(*wnd_);
    ASSERT_TRUE(bar_->IsHighlightTimerRunning());
    auto* parent = static_cast<cvkit::CContainerUI*>(bar_->GetParent());
    parent->Remove(bar_);
    bar_ = nullptr;
    kittest::PumpFor(250);  // a timer left behind would tick into freed memory (ASan)
    SUCCEED();
}

TEST_F(ControlsExTest, ClassNamesAndInterfaces) {
    struct Row {
        cvkit::CControlUI* (*create)();
        const char* cls;
        const char* iface;
        const char* base;
    };
    for (Row r : {Row{&cvui::CControlExUI::CreateControl, "ControlExUI", "ControlEx", "Control"},
                  Row{&cvui::COptionExUI::CreateControl, "OptionExUI", "OptionEx", "Option"},
                  Row{&cvui::CProgressExUI::CreateControl, "ProgressExUI", "ProgressEx", "Progress"}}) {
        std::unique_ptr<cvkit::CControlUI> c(r.create());
        EXPECT_EQ(c->GetClass(), r.cls);
        EXPECT_EQ(c->GetInterface(r.iface), c.get());
        EXPECT_EQ(c->GetInterface(r.base), c.get());
        EXPECT_EQ(c->GetInterface("Edit"), nullptr);
    }
    // The factory finds them by their element names.
    std::unique_ptr<cvkit::CControlUI> made(cvkit::CControlFactory::GetInstance()->CreateControl("ProgressEx"));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClass(), "ProgressExUI");
}

}  // namespace
