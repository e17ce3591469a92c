// The host is chosen at start: without a display the kit runs offscreen,
// also when GTK was asked for.
#include <cstdlib>

#include "kit_fixture.h"

namespace {

TEST(HostSelect, NoDisplayMeansOffscreen) {
    kittest::SetUpKit();
    const char* display = std::getenv("DISPLAY");
    const std::string saved = display != nullptr ? display : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    EXPECT_EQ(cvhost::InitHost(cvhost::HostKind::Auto), "offscreen");
    setenv("CV_KIT_HOST", "gtk", 1);
    // GTK cannot open a display: the kit falls back to offscreen.
    EXPECT_EQ(cvhost::InitHost(cvhost::HostKind::Auto), "offscreen");
    unsetenv("CV_KIT_HOST");
    EXPECT_STREQ(cvkit::GetHostPlatform()->Name(), "offscreen");
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
    // The offscreen folder dialog answers what it was told.
    cvhost::SetOffscreenFolderAnswer("/srv/Lumora");
    EXPECT_EQ(cvkit::BrowseForFolder(nullptr, "t"), "/srv/Lumora");
    cvhost::SetOffscreenFolderAnswer("");
    EXPECT_EQ(cvkit::BrowseForFolder(nullptr, "t"), "");
}

// Ink columns of a rendered text: first and last column with dark pixels.
struct Span {
    int first;
    int last;
};

Span InkSpan(const std::string& text, cvkit::UINT style, int width) {
    cvkit::CPaintManagerUI pm;
    pm.AddFont(0, "Tahoma", 14, false, false, false, false);
    cvkit::render::TextLayout layout;
    cvkit::render::TextLayout::Params p;
    p.text = text;
    p.font = 0;
    p.color = 0xFF000000;
    p.style = style;
    p.width = width;
    layout.Build(&pm, p);
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, width, 30);
    cairo_t* cr = cairo_create(s);
    layout.Draw(cr, {0, 0, width, 30});
    cairo_destroy(cr);
    cairo_surface_flush(s);
    int first = -1, last = -1;
    for (int x = 0; x < width; ++x) {
        for (int y = 0; y < 30; ++y) {
            uint32_t v = *reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s) + x * 4);
            if ((v >> 24) > 0x80) {
                if (first < 0) first = x;
                last = x;
                break;
            }
        }
    }
    cairo_surface_destroy(s);
    return Span{first, last};
}

TEST(TextDrawing, AlignmentAndRightToLeft) {
    kittest::SetUpKit();
    const auto left = InkSpan("Install", cvkit::DT_LEFT | cvkit::DT_SINGLELINE, 300);
    const auto right = InkSpan("Install", cvkit::DT_RIGHT | cvkit::DT_SINGLELINE, 300);
    const auto centre = InkSpan("Install", cvkit::DT_CENTER | cvkit::DT_SINGLELINE, 300);
    EXPECT_LT(left.first, 5);
    EXPECT_GT(right.last, 294);
    EXPECT_NEAR((centre.first + centre.last) / 2, 150, 4);
    // Arabic drawn right-aligned (the plain drawing of the Arabic space box) ends at the right edge.
    const auto arabic = InkSpan("\xD9\x85\xD8\xB3\xD8\xA7\xD8\xAD\xD8\xA9 \xD8\xBA\xD9\x8A\xD8\xB1 \xD9\x83\xD8\xA7\xD9\x81\xD9\x8A\xD8\xA9",
                                cvkit::DT_RIGHT | cvkit::DT_RTLREADING | cvkit::DT_WORDBREAK, 300);
    ASSERT_GE(arabic.first, 0) << "no glyphs drawn";
    EXPECT_GT(arabic.last, 290);
    // And left-aligned it starts at the left edge: the sides do not flip with the script.
    const auto arabicLeft = InkSpan("\xD9\x85\xD8\xB3\xD8\xA7\xD8\xAD\xD8\xA9", cvkit::DT_LEFT | cvkit::DT_WORDBREAK, 300);
    EXPECT_LT(arabicLeft.first, 8);
}

}  // namespace
