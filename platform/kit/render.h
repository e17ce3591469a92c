// Drawing with cairo: colour fills with rounded corners, borders, pictures
// described by the forms' image strings, and text through Pango (plain or
// with the rich-text tags of the language files).
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <string>
#include <vector>

#include "platform/kit/ui_types.h"

namespace cvkit {

class CPaintManagerUI;

namespace render {

void SetSourceColor(cairo_t* cr, DWORD argb);
// Fills rc; rx/ry > 0 round the corners (ellipse radii).
void FillRect(cairo_t* cr, const RECT& rc, DWORD color, int rx = 0, int ry = 0);
// A border of the given width lying inside rc.
void DrawBorder(cairo_t* cr, const RECT& rc, int width, DWORD color, int rx = 0, int ry = 0);

// One picture description: "file='skin\\a.png' source='0,0,10,10'
// corner='2,2,2,2' dest='0,0,10,10' mask='#FFFF00FF' fade='128'" or a plain
// path.
struct ImageSpec {
    std::string file;
    bool hasSource = false;
    RECT source{};
    RECT corner{};
    bool hasDest = false;
    RECT dest{};
    DWORD mask = 0;
    int fade = 255;
    bool hole = false;
};
// Parses text into picture (keys not present keep their values).
void ParseImageSpec(const std::string& text, ImageSpec& picture);
// Draws the picture in rc (dest, when given, is relative to rc's top-left).
// False when the picture cannot be loaded.
bool DrawImage(cairo_t* cr, const RECT& rc, const RECT& rcPaint, const std::string& image, const std::string& modify);

// Text laid out for one rectangle. With html the rich-text tags are read:
// {f N} font, {c #AARRGGBB} colour, {a}..{/a} link, {u} underline, {b} bold,
// {i} italic, {n} line break, {p} paragraph; each opening tag has its
// closing form with "/".
class TextLayout {
public:
    TextLayout() = default;
    ~TextLayout();
    TextLayout(const TextLayout&) = delete;
    TextLayout& operator=(const TextLayout&) = delete;

    struct Params {
        std::string text;
        int font = -1;
        DWORD color = 0xFF000000;
        UINT style = DT_LEFT;
        bool html = false;
        int width = -1;  // the rectangle's width (wrapping, alignment)
        DWORD linkColor = 0;
        DWORD linkHoverColor = 0;
        int hoverLink = -1;
    };
    void Build(CPaintManagerUI* manager, const Params& params);
    bool IsBuiltFor(const Params& params) const;
    // Draws at rc, aligned inside it as the style asks (clipped to rc).
    void Draw(cairo_t* cr, const RECT& rc);
    // Size of the laid-out text in pixels.
    SIZE PixelSize() const;
    // Index of the link under pt (window coordinates) for the last Draw's
    // rc, or -1.
    int LinkAt(POINT pt, const RECT& rc) const;
    // Where the layout's top-left corner lands inside rc.
    POINT OriginIn(const RECT& rc) const { return Origin(rc); }
    // Caret position (x from the layout's origin) of a byte index, and the
    // byte index nearest to x.
    int XOfIndex(int index) const;
    int IndexAtX(int x) const;
    int LinkCount() const { return static_cast<int>(links_.size()); }
    // The plain text (tags removed).
    const std::string& PlainText() const { return plain_; }

private:
    POINT Origin(const RECT& rc) const;
    PangoLayout* layout_ = nullptr;
    Params params_;
    bool built_ = false;
    std::string plain_;
    struct Link {
        int start = 0;  // byte offsets into plain_
        int end = 0;
    };
    std::vector<Link> links_;
};

// Parses the rich-text tags of a text; used by TextLayout and exposed for
// tests. Runs cover plain's bytes in order.
struct RichRun {
    int start = 0;
    int end = 0;
    int font = -1;        // -1: the control's font
    DWORD color = 0;      // 0: the control's colour
    bool underline = false;
    bool bold = false;
    bool italic = false;
    int link = -1;        // link index or -1
};
void ParseRichText(const std::string& text, std::string& plain, std::vector<RichRun>& runs, int& linkCount);

}  // namespace render
}  // namespace cvkit
