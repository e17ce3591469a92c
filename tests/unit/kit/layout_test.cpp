// Layout, markup and drawing primitives of the kit on small forms.
#include <fstream>

#include "kit_fixture.h"

namespace {

using kittest::RecordingWindow;

// Writes the markup under the test temp folder and returns the full path. The unnamed stream is
// closed at the end of its statement, so the file is complete before anyone reads it. A second
// call with the same name overwrites the file, which is fine here because each window reads its
// form during Create, before the next write.
std::string WriteForm(const std::string& name, const std::string& xml) {
    const std::string path = ::testing::TempDir() + name;
    std::ofstream(path) << xml;
    return path;
}

// Each test builds a small form, lays it out once and checks the resulting rectangles or state.
// Any later change in visibility, children or scroll needs another Layout call before positions
// are read.
class LayoutTest : public ::testing::Test {
protected:
    void SetUp() override { kittest::SetUpKit(); }
    // The body is wrapped in a Window element whose size attribute carries w and h. The expected
    // rectangles span that size, not the 10 by 10 passed to Create. EXPECT is used instead of
    // ASSERT because a gtest ASSERT cannot appear in a function that returns a value.
    std::unique_ptr<RecordingWindow> Open(const std::string& body, int w, int h) {
        const std::string xml = "<Window size=\"" + std::to_string(w) + "," + std::to_string(h) + "\">" + body + "</Window>";
        auto wnd = std::make_unique<RecordingWindow>(WriteForm("layout.xml", xml));
        EXPECT_NE(wnd->Create(nullptr, "t", 0, 0, 0, 0, 10, 10), nullptr);
        kittest::Layout(*wnd);
        return wnd;
    }
};

// One named control and the rectangle it must occupy, given as left, top, right, bottom in window
// pixels.
struct Expect {
    const char* name;
    cvkit::RECT rc;
};

// The test never reads what. Cases are named Case plus their index, so a failure report names for
// example Case3, and what helps find the matching row.
struct LayoutCase {
    const char* what;
    const char* body;
    int w, h;
    std::vector<Expect> expected;
};

class LayoutCases : public LayoutTest, public ::testing::WithParamInterface<LayoutCase> {};

// Each edge is compared on its own so a failure shows which side is off. Every case also destroys
// its window, so no window stays behind for the next case.
TEST_P(LayoutCases, PlacesChildren) {
    const LayoutCase& c = GetParam();
    auto wnd = Open(c.body, c.w, c.h);
    for (const Expect& e : c.expected) {
        SCOPED_TRACE(e.name);
        cvkit::CControlUI* ctl = wnd->Find(e.name);
        ASSERT_NE(ctl, nullptr);
        const cvkit::RECT& rc = ctl->GetPos();
        EXPECT_EQ(rc.left, e.rc.left);
        EXPECT_EQ(rc.top, e.rc.top);
        EXPECT_EQ(rc.right, e.rc.right);
        EXPECT_EQ(rc.bottom, e.rc.bottom);
    }
    wnd->DestroyWindow();
}

// Worked numbers for the cases. In the first, 141 minus 40 leaves 101, so b gets 50 and c gets 51,
// the odd pixel going to the last stretching child. In the second, inset and padding are read as
// left, top, right, bottom, so a's left is 5+3=8 and its right is 100-7-2=91. In the third, the
// child padding puts b at 20+10=30. The floating control ignores its parent's 10-pixel inset.
INSTANTIATE_TEST_SUITE_P(
    Kit, LayoutCases,
    ::testing::Values(
        LayoutCase{"vertical: fixed, then two stretching share the rest",
                   "<VerticalLayout><Control name=\"a\" height=\"40\"/><Control name=\"b\"/><Control name=\"c\"/></VerticalLayout>",
                   100, 141, {{"a", {0, 0, 100, 40}}, {"b", {0, 40, 100, 90}}, {"c", {0, 90, 100, 141}}}},
        LayoutCase{"vertical: padding and inset",
                   "<VerticalLayout inset=\"5,6,7,8\"><Control name=\"a\" height=\"20\" padding=\"3,4,2,1\"/>"
                   "<Control name=\"b\" width=\"30\" height=\"10\"/></VerticalLayout>",
                   100, 100, {{"a", {8, 10, 91, 30}}, {"b", {5, 31, 35, 41}}}},
        LayoutCase{"vertical: centred children and child padding",
                   "<VerticalLayout childalign=\"center\" childpadding=\"10\"><Control name=\"a\" width=\"20\" height=\"20\"/>"
                   "<Control name=\"b\" width=\"40\" height=\"20\"/></VerticalLayout>",
                   100, 100, {{"a", {40, 0, 60, 20}}, {"b", {30, 30, 70, 50}}}},
        LayoutCase{"horizontal: stretch around a fixed button centres it",
                   "<HorizontalLayout><Control name=\"l\"/><Button name=\"b\" width=\"200\" height=\"46\"/><Control name=\"r\"/>"
                   "</HorizontalLayout>",
                   650, 46, {{"l", {0, 0, 225, 46}}, {"b", {225, 0, 425, 46}}, {"r", {425, 0, 650, 46}}}},
        LayoutCase{"horizontal: vertical centring of a short child",
                   "<HorizontalLayout childvalign=\"vcenter\" inset=\"0,8,0,8\"><Control name=\"a\" width=\"16\" height=\"16\"/>"
                   "</HorizontalLayout>",
                   100, 48, {{"a", {0, 16, 16, 32}}}},
        LayoutCase{"fixed sizes overflow instead of shrinking (carousel pages)",
                   "<HorizontalLayout><Control name=\"p0\" width=\"650\"/><Control name=\"p1\" width=\"650\"/></HorizontalLayout>",
                   650, 300, {{"p0", {0, 0, 650, 300}}, {"p1", {650, 0, 1300, 300}}}},
        LayoutCase{"float: placed by pos relative to the parent",
                   "<VerticalLayout inset=\"10,10,10,10\"><Control name=\"a\" height=\"30\"/>"
                   "<Control name=\"f\" float=\"true\" pos=\"0,284,650,290\"/></VerticalLayout>",
                   650, 360, {{"a", {10, 10, 640, 40}}, {"f", {0, 284, 650, 290}}}},
        LayoutCase{"hidden children take no room",
                   "<VerticalLayout><Control name=\"a\" height=\"20\" visible=\"false\"/><Control name=\"b\" height=\"20\"/>"
                   "</VerticalLayout>",
                   50, 50, {{"b", {0, 0, 50, 20}}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return "Case" + std::to_string(info.index); });

// With a hidden, b moves to top 0 and the tab starts at 20, which is where t1 ends up.
// SelectItem(2) fails because the tab has only two children, and the selection stays at 1. The
// final check runs without a new layout, so IsVisible must take a hidden ancestor into account
// straight away.
TEST_F(LayoutTest, VisibilityAndTabChangesLayOutAgain) {
    auto wnd = Open(
        "<VerticalLayout><Control name=\"a\" height=\"20\"/><Control name=\"b\" height=\"20\"/>"
        "<TabLayout name=\"t\" height=\"30\"><Control name=\"t0\"/><Control name=\"t1\"/></TabLayout></VerticalLayout>",
        50, 100);
    wnd->Find("a")->SetVisible(false);
    kittest::Layout(*wnd);
    EXPECT_EQ(wnd->Find("b")->GetPos().top, 0);
    auto* tab = static_cast<cvkit::CTabLayoutUI*>(wnd->Find("t"));
    EXPECT_EQ(tab->GetCurSel(), 0);
    EXPECT_TRUE(wnd->Find("t0")->IsVisible());
    EXPECT_FALSE(wnd->Find("t1")->IsVisible());
    EXPECT_TRUE(tab->SelectItem(1));
    kittest::Layout(*wnd);
    EXPECT_FALSE(wnd->Find("t0")->IsVisible());
    EXPECT_TRUE(wnd->Find("t1")->IsVisible());
    EXPECT_EQ(wnd->Find("t1")->GetPos().top, 20);
    EXPECT_FALSE(tab->SelectItem(2));
    EXPECT_EQ(tab->GetCurSel(), 1);
    // A hidden branch makes its children invisible too.
    wnd->Find("t")->SetVisible(false);
    EXPECT_FALSE(wnd->Find("t1")->IsVisible());
    wnd->DestroyWindow();
}

// Inserting at index 0 pushes x right by the new control's 20-pixel width. After removal the
// control can no longer be found by name, and x returns to 0. A remove at an index past the end
// reports false.
TEST_F(LayoutTest, AddAtAndRemoveKeepOrder) {
    auto wnd = Open("<HorizontalLayout name=\"h\"><Control name=\"x\" width=\"10\"/></HorizontalLayout>", 100, 10);
    auto* h = static_cast<cvkit::CContainerUI*>(wnd->Find("h"));
    auto* before = new cvkit::CControlUI;
    before->SetName("before");
    before->SetFixedWidth(20);
    ASSERT_TRUE(h->AddAt(before, 0));
    kittest::Layout(*wnd);
    EXPECT_EQ(wnd->Find("before")->GetPos().left, 0);
    EXPECT_EQ(wnd->Find("x")->GetPos().left, 20);
    EXPECT_TRUE(h->RemoveAt(0));
    kittest::Layout(*wnd);
    EXPECT_EQ(wnd->Find("before"), nullptr);
    EXPECT_EQ(wnd->Find("x")->GetPos().left, 0);
    EXPECT_FALSE(h->RemoveAt(5));
    wnd->DestroyWindow();
}

// The 300-pixel child in a 100-pixel view gives a range of 300-100=200. Passing false scrolls down
// by 30 per step. Twenty more steps would reach 630, but the position is clamped to the range at
// 200.
TEST_F(LayoutTest, ScrollingContainerTakesTheWheel) {
    auto wnd = Open("<VerticalLayout name=\"v\" vscrollbar=\"true\"><Control name=\"tall\" height=\"300\"/></VerticalLayout>",
                    100, 100);
    auto* v = static_cast<cvkit::CContainerUI*>(wnd->Find("v"));
    EXPECT_EQ(v->GetScrollRange(), 200);
    EXPECT_EQ(wnd->Find("tall")->GetPos().right, 91);  // room for the 9-pixel bar
    wnd->OnHostScroll({50, 50}, false);
    kittest::Layout(*wnd);
    EXPECT_EQ(v->GetScrollPos(), 30);
    EXPECT_EQ(wnd->Find("tall")->GetPos().top, -30);
    for (int i = 0; i < 20; ++i) wnd->OnHostScroll({50, 50}, false);
    kittest::Layout(*wnd);
    EXPECT_EQ(v->GetScrollPos(), 200);
    wnd->DestroyWindow();
}

// The unknown element is dropped while its sibling is still built. Truncated markup and a missing
// file both give null.
TEST_F(LayoutTest, UnknownElementsAndBrokenFormsAreSkipped) {
    auto wnd = Open("<VerticalLayout><NoSuchThing name=\"n\"/><Label name=\"ok\" height=\"10\"/></VerticalLayout>", 50, 50);
    EXPECT_EQ(wnd->Find("n"), nullptr);
    EXPECT_NE(wnd->Find("ok"), nullptr);
    wnd->DestroyWindow();
    cvkit::CDialogBuilder builder;
    EXPECT_EQ(builder.CreateFromText("<VerticalLayout><Label"), nullptr);
    EXPECT_EQ(builder.Create("no_such_form.xml"), nullptr);
    // An include that includes itself stops after a bounded depth.
    const std::string self = WriteForm("self.xml", "<VerticalLayout><Include source=\"" + ::testing::TempDir() +
                                                       "self.xml\"/></VerticalLayout>");
    // The unique_ptr frees the built tree. The include chain has to end, or this call would never
    // return.
    std::unique_ptr<cvkit::CControlUI> root(builder.Create(self));
    EXPECT_NE(root, nullptr);
}

// Every row is parsed with 7 as the fallback, so a 7 result marks text that was rejected. Six hex
// digits get an opaque FF alpha, for example #e6e6e6 becomes 0xFFE6E6E6. A 0x prefix, no prefix
// and surrounding spaces are all accepted, while bad digits, empty text and nine digits are
// rejected.
TEST(ColorParsing, FormsColours) {
    struct Row {
        const char* text;
        cvkit::DWORD value;
    };
    for (Row r : {Row{"#FF8372FF", 0xFF8372FFu}, Row{"#198372FF", 0x198372FFu}, Row{"#ff28bf74", 0xFF28BF74u},
                  Row{"#e6e6e6", 0xFFE6E6E6u}, Row{"0xFF333333", 0xFF333333u}, Row{"FF333333", 0xFF333333u},
                  Row{" #FFFFFFFF ", 0xFFFFFFFFu}, Row{"#GG0000", 7u}, Row{"", 7u}, Row{"#123456789", 7u}}) {
        EXPECT_EQ(cvkit::ParseColor(r.text, 7), r.value) << r.text;
    }
    // A rectangle given three numbers leaves the bottom at 0.
    const cvkit::RECT rc = cvkit::ParseRect("0,0,20");
    EXPECT_EQ(rc.right, 20);
    EXPECT_EQ(rc.bottom, 0);
    EXPECT_EQ(cvkit::ParseSize("40").cy, 40);
    EXPECT_EQ(cvkit::ParseSize("3,5").cy, 5);
}

// Both {n} and {p} become a newline. An unknown tag or a lone brace stays in the text as written.
// Each {a} block counts as one link.
TEST(RichText, TagsBecomeRunsAndLinks) {
    struct Row {
        const char* text;
        const char* plain;
        int links;
    };
    for (Row r : {Row{"plain", "plain", 0},
                  Row{"{f 1}I've read{/f} {f 0}{a}{u}agreement{/u}{/a}{/f}", "I've read agreement", 1},
                  Row{"a{n}b{p}c", "a\nb\nc", 0},
                  Row{"{c #FFFF0000}red{/c} and {a}one{/a}{a}two{/a}", "red and onetwo", 2},
                  Row{"{unknown} stays", "{unknown} stays", 0},
                  Row{"open { brace", "open { brace", 0}}) {
        std::string plain;
        std::vector<cvkit::render::RichRun> runs;
        int links = 0;
        cvkit::render::ParseRichText(r.text, plain, runs, links);
        EXPECT_EQ(plain, r.plain) << r.text;
        EXPECT_EQ(links, r.links) << r.text;
        // Runs cover the plain text without gaps.
        int at = 0;
        for (const auto& run : runs) {
            EXPECT_EQ(run.start, at);
            at = run.end;
        }
        EXPECT_EQ(at, static_cast<int>(plain.size())) << r.text;
    }
    std::string plain;
    std::vector<cvkit::render::RichRun> runs;
    int links = 0;
    // Two spans with different attributes give exactly two runs. Link indices start at 0 in text
    // order, and text outside any link has index -1.
    cvkit::render::ParseRichText("{f 1}x{/f}{f 0}{a}{u}y{/u}{/a}{/f}", plain, runs, links);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_EQ(runs[0].font, 1);
    EXPECT_EQ(runs[0].link, -1);
    EXPECT_EQ(runs[1].font, 0);
    EXPECT_EQ(runs[1].link, 0);
    EXPECT_TRUE(runs[1].underline);
}

// The strip is four 20-pixel states side by side, and its PNG is read back through a file
// modifier.
TEST_F(LayoutTest, ImageModifiersCutAndStretch) {
    // A strip of four 20-pixel states: red, green, blue, black.
    cairo_surface_t* strip = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 80, 20);
    cairo_t* cr = cairo_create(strip);
    const double colours[4][3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0, 0, 0}};
    for (int i = 0; i < 4; ++i) {
        cairo_set_source_rgb(cr, colours[i][0], colours[i][1], colours[i][2]);
        cairo_rectangle(cr, i * 20, 0, 20, 20);
        cairo_fill(cr);
    }
    cairo_destroy(cr);
    const std::string path = ::testing::TempDir() + "strip.png";
    cairo_surface_write_to_png(strip, path.c_str());
    cairo_surface_destroy(strip);

    cairo_surface_t* out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 60, 20);
    cr = cairo_create(out);
    const cvkit::RECT rc{0, 0, 60, 20};
    // The second state stretched to 40 wide at dest 10..50.
    ASSERT_TRUE(cvkit::render::DrawImage(cr, rc, rc, "file='" + path + "' source='20,0,40,20'", "dest='10,0,50,20'"));
    cairo_destroy(cr);
    cairo_surface_flush(out);
    // Reads one ARGB32 pixel from row 10 as a native 32-bit word, with alpha in the top byte. The
    // flush above is needed before reading surface data directly.
    auto px = [&](int x) {
        return *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(out) + 10 * cairo_image_surface_get_stride(out) + x * 4);
    };
    EXPECT_EQ(px(5) >> 24, 0u);          // left of dest: untouched
    // Pixels 12 and 48 lie 2 pixels inside the stretched edges. A filter that sampled the red or
    // blue neighbours would tint them, so they must be pure green.
    EXPECT_EQ(px(12), 0xFF00FF00u);     // green, no bleeding from the red or blue neighbours
    EXPECT_EQ(px(48), 0xFF00FF00u);
    EXPECT_EQ(px(55) >> 24, 0u);
    cairo_surface_destroy(out);
    // A missing picture draws nothing and says so.
    cairo_surface_t* none = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 4);
    cr = cairo_create(none);
    // A path that cannot be loaded makes DrawImage return false instead of drawing.
    EXPECT_FALSE(cvkit::render::DrawImage(cr, {0, 0, 4, 4}, {0, 0, 4, 4}, "skin\\nothing.png", ""));
    cairo_destroy(cr);
    cairo_surface_destroy(none);
}

TEST_F(LayoutTest, BitmapMaskColourIsTransparent) {
    // The same file is loaded with and without the magenta mask colour, and the two results are
    // checked separately.
    const cvkit::TImageInfo* masked = cvkit::CPaintManagerUI::GetImage("scrollbar.bmp", 0xFFFF00FF);
    const cvkit::TImageInfo* plain = cvkit::CPaintManagerUI::GetImage("scrollbar.bmp", 0);
    ASSERT_NE(masked, nullptr);
    ASSERT_NE(plain, nullptr);
    // Flushes and then returns the top byte of the pixel at x,y, which is its alpha in ARGB32.
    auto alpha = [](const cvkit::TImageInfo* info, int x, int y) {
        cairo_surface_flush(info->surface);
        return *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(info->surface) +
                                            y * cairo_image_surface_get_stride(info->surface) + x * 4) >> 24;
    };
    // With the mask, the corner pixel becomes fully transparent while the thumb at 4,25 stays
    // opaque.
    EXPECT_EQ(alpha(masked, 0, 0), 0u);
    EXPECT_EQ(alpha(masked, 4, 25), 255u);  // the thumb
    // Without the mask nothing is transparent: an opaque picture.
    EXPECT_EQ(cairo_image_surface_get_format(plain->surface), CAIRO_FORMAT_RGB24);
    EXPECT_EQ(cairo_image_surface_get_format(masked->surface), CAIRO_FORMAT_ARGB32);
}

}  // namespace
