/*
 * Turns colours, picture descriptions and text into cairo drawing. FillRect and DrawBorder build a
 * rounded-rectangle path and fill or stroke it. DrawImage merges two image strings into one
 * ImageSpec, loads the file through the paint manager's image cache and draws it as one slice or
 * nine. ParseRichText strips the rich-text tags into plain text plus runs of uniform style, and
 * TextLayout::Build turns those runs into Pango attributes on a single PangoLayout made from a
 * shared context. Build must run before Draw, LinkAt, XOfIndex or IndexAtX have a layout to work
 * on; IsBuiltFor lets a caller skip a rebuild when nothing changed.
 */
#include "platform/kit/render.h"

#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/kit/paint_manager.h"

namespace cvkit::render {

// The colour is packed as 0xAARRGGBB and each byte is scaled to 0..1, so 0x80FF0000 gives pure red
// at alpha 128/255, about 0.5.
void SetSourceColor(cairo_t* cr, DWORD argb) {
    cairo_set_source_rgba(cr, ((argb >> 16) & 0xFF) / 255.0, ((argb >> 8) & 0xFF) / 255.0, (argb & 0xFF) / 255.0,
                          ((argb >> 24) & 0xFF) / 255.0);
}

namespace {

// A rectangle path with elliptic corners of radii rx, ry.
void RoundRectPath(cairo_t* cr, double x, double y, double w, double h, double rx, double ry) {
    // Radii are capped at half the side so opposite corners never overlap; a zero or negative
    // radius on either axis falls back to a plain rectangle.
    rx = std::min(rx, w / 2);
    ry = std::min(ry, h / 2);
    if (rx <= 0 || ry <= 0) {
        cairo_rectangle(cr, x, y, w, h);
        return;
    }
    // A new sub-path keeps the first arc from being joined by a line to any current point left on
    // the path.
    cairo_new_sub_path(cr);
    cairo_save(cr);
    // Each corner is a unit-circle arc drawn under translate and scale, which makes it elliptic
    // with radii rx, ry; restore undoes the transform but the path keeps its shape. The corners
    // run clockwise from the top-right, and close_path joins the last one back to the first.
    cairo_translate(cr, x + w - rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, -M_PI / 2, 0);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + w - rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, 0, M_PI / 2);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + h - ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, M_PI / 2, M_PI);
    cairo_restore(cr);
    cairo_save(cr);
    cairo_translate(cr, x + rx, y + ry);
    cairo_scale(cr, rx, ry);
    cairo_arc(cr, 0, 0, 1, M_PI, 3 * M_PI / 2);
    cairo_restore(cr);
    cairo_close_path(cr);
}

}  // namespace

void FillRect(cairo_t* cr, const RECT& rc, DWORD color, int rx, int ry) {
    // A colour whose alpha byte is zero, or an empty rectangle, draws nothing.
    if ((color >> 24) == 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
    cairo_save(cr);
    SetSourceColor(cr, color);
    RoundRectPath(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, rx, ry);
    cairo_fill(cr);
    cairo_restore(cr);
}

void DrawBorder(cairo_t* cr, const RECT& rc, int width, DWORD color, int rx, int ry) {
    if (width <= 0 || (color >> 24) == 0 || rc.right <= rc.left || rc.bottom <= rc.top) return;
    cairo_save(cr);
    SetSourceColor(cr, color);
    cairo_set_line_width(cr, width);
    // The stroke is centred on the path, so the path is inset by half the width: width 2 on
    // 0,0,10,10 gives a path at 1,1 sized 8x8, and the stroke covers 0..10. The radii shrink by
    // the same half so the outer edge keeps the requested curve.
    const double half = width / 2.0;
    RoundRectPath(cr, rc.left + half, rc.top + half, rc.right - rc.left - width, rc.bottom - rc.top - width,
                  std::max(0.0, rx - half), std::max(0.0, ry - half));
    cairo_stroke(cr);
    cairo_restore(cr);
}

namespace {

// Splits "key='value' key2='value2'" pairs; returns false for a plain path.
bool ForEachPair(const std::string& text, ImageSpec& picture) {
    // Text with no '=' is treated as a plain path, which the caller stores.
    if (text.find('=') == std::string::npos) return false;
    size_t i = 0;
    while (i < text.size()) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
        size_t eq = text.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = text.substr(i, eq - i);
        while (!key.empty() && key.back() == ' ') key.pop_back();
        size_t q = eq + 1;
        // Values must be quoted with ' or "; an unquoted value stops the scan, keeping the keys
        // read so far, and the result is still true.
        if (q >= text.size() || (text[q] != '\'' && text[q] != '"')) break;
        char quote = text[q];
        size_t endq = text.find(quote, q + 1);
        if (endq == std::string::npos) break;
        std::string value = text.substr(q + 1, endq - q - 1);
        i = endq + 1;
        // "file" and "res" both set the file; unknown keys are skipped.
        if (key == "file" || key == "res") {
            picture.file = value;
        } else if (key == "source") {
            picture.source = ParseRect(value);
            picture.hasSource = true;
        } else if (key == "corner") {
            picture.corner = ParseRect(value);
        } else if (key == "dest") {
            picture.dest = ParseRect(value);
            picture.hasDest = true;
        } else if (key == "mask") {
            picture.mask = ParseColor(value);
        } else if (key == "fade") {
            // An unreadable fade falls back to 255 (opaque), and any number is clamped to 0..255.
            picture.fade = std::clamp(ParseInt(value, 255), 0, 255);
        } else if (key == "hole") {
            picture.hole = ParseBool(value);
        }
    }
    return true;
}

void DrawSlice(cairo_t* cr, cairo_surface_t* image, double sx, double sy, double sw, double sh, double dx, double dy,
               double dw, double dh, double alpha) {
    // Draws the source rectangle sx,sy,sw,sh of image stretched into dx,dy,dw,dh with the given
    // alpha; any non-positive size draws nothing.
    if (sw <= 0 || sh <= 0 || dw <= 0 || dh <= 0) return;
    if (dw == sw && dh == sh) {
        // One to one: a plain copy of the part, the quickest path through pixman.
        cairo_save(cr);
        cairo_rectangle(cr, dx, dy, dw, dh);
        cairo_clip(cr);
        // Offsetting the source by dx-sx, dy-sy puts image pixel (sx,sy) at (dx,dy), and the clip
        // keeps only the slice; nearest filtering is enough because pixels map one to one.
        cairo_set_source_surface(cr, image, dx - sx, dy - sy);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
        if (alpha >= 1.0) cairo_paint(cr);
        else cairo_paint_with_alpha(cr, alpha);
        cairo_restore(cr);
        return;
    }
    // A sub-surface limits sampling to the slice, so with pad extend the filter repeats the
    // slice's own edge pixels instead of pulling in neighbours from the rest of the image.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(image, sx, sy, sw, sh);
    cairo_save(cr);
    cairo_rectangle(cr, dx, dy, dw, dh);
    cairo_clip(cr);
    cairo_translate(cr, dx, dy);
    // The scale maps slice coordinates onto the destination: a slice 10 wide drawn 40 wide gets
    // factor 4.
    cairo_scale(cr, dw / sw, dh / sh);
    cairo_set_source_surface(cr, part, 0, 0);
    cairo_pattern_t* pattern = cairo_get_source(cr);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, (dw == sw && dh == sh) ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    if (alpha >= 1.0) cairo_paint(cr);
    else cairo_paint_with_alpha(cr, alpha);
    cairo_restore(cr);
    cairo_surface_destroy(part);
}

}  // namespace

void ParseImageSpec(const std::string& text, ImageSpec& picture) {
    // Empty text leaves picture untouched, so an empty modify string keeps everything the image
    // string set.
    if (text.empty()) return;
    if (!ForEachPair(text, picture)) picture.file = text;
}

bool DrawImage(cairo_t* cr, const RECT& rc, const RECT& rcPaint, const std::string& image, const std::string& modify) {
    ImageSpec picture;
    ParseImageSpec(image, picture);
    // The modify string is parsed second, so any key it names overrides the one from the image
    // string.
    ParseImageSpec(modify, picture);
    if (picture.file.empty()) return false;
    const TImageInfo* info = CPaintManagerUI::GetImage(picture.file, picture.mask);
    if (info == nullptr) return false;

    CDuiRect dst(rc);
    if (picture.hasDest) {
        // dest offsets are relative to rc's top-left corner; the right and bottom edges are then
        // cut at rc's.
        dst = CDuiRect(rc.left + picture.dest.left, rc.top + picture.dest.top, rc.left + picture.dest.right,
                       rc.top + picture.dest.bottom);
        dst.right = std::min<int>(dst.right, rc.right);
        dst.bottom = std::min<int>(dst.bottom, rc.bottom);
    }
    CDuiRect visible;
    // When the picture falls outside the paint rectangle nothing is drawn, but the result is still
    // true because the picture loaded.
    if (!visible.Intersect(dst, rcPaint)) return true;

    CDuiRect src(0, 0, info->width, info->height);
    if (picture.hasSource) {
        src = CDuiRect(picture.source);
        // A source rectangle reaching past the image is cut to the image's width and height.
        src.right = std::min(src.right, info->width);
        src.bottom = std::min(src.bottom, info->height);
    }
    const double alpha = picture.fade / 255.0;
    const RECT& c = picture.corner;
    cairo_save(cr);
    // Clipping to the visible part keeps every slice from drawing outside rcPaint.
    cairo_rectangle(cr, visible.left, visible.top, visible.GetWidth(), visible.GetHeight());
    cairo_clip(cr);
    // With no corner given, the whole source is stretched into dst as one slice.
    if (c.left == 0 && c.top == 0 && c.right == 0 && c.bottom == 0) {
        DrawSlice(cr, info->surface, src.left, src.top, src.GetWidth(), src.GetHeight(), dst.left, dst.top,
                  dst.GetWidth(), dst.GetHeight(), alpha);
    } else {
        // Nine parts: the corners keep their size, the edges and the middle stretch.
        const int sxs[4] = {src.left, src.left + c.left, src.right - c.right, src.right};
        const int sys[4] = {src.top, src.top + c.top, src.bottom - c.bottom, src.bottom};
        const int dxs[4] = {dst.left, dst.left + c.left, dst.right - c.right, dst.right};
        const int dys[4] = {dst.top, dst.top + c.top, dst.bottom - c.bottom, dst.bottom};
        for (int row = 0; row < 3; ++row) {
            for (int col = 0; col < 3; ++col) {
                // With hole set, the middle cell is skipped and only the frame is drawn.
                if (picture.hole && row == 1 && col == 1) continue;
                DrawSlice(cr, info->surface, sxs[col], sys[row], sxs[col + 1] - sxs[col], sys[row + 1] - sys[row],
                          dxs[col], dys[row], dxs[col + 1] - dxs[col], dys[row + 1] - dys[row], alpha);
            }
        }
    }
    cairo_restore(cr);
    return true;
}

// ---------------------------------------------------------------- rich text

void ParseRichText(const std::string& text, std::string& plain, std::vector<RichRun>& runs, int& linkCount) {
    // Fonts and colours use stacks so a closing tag restores the outer value; underline, bold and
    // italic use counters so nested tags need as many closes. The link is a single index, so any
    // {/a} ends it, and each {a} takes the next number.
    plain.clear();
    runs.clear();
    linkCount = 0;
    std::vector<int> fonts;
    std::vector<DWORD> colors;
    int underline = 0, bold = 0, italic = 0;
    int link = -1;

    RichRun current;
    // Snapshots the current tag state as the style for the next piece of text.
    auto state = [&]() {
        RichRun r;
        r.font = fonts.empty() ? -1 : fonts.back();
        r.color = colors.empty() ? 0 : colors.back();
        r.underline = underline > 0;
        r.bold = bold > 0;
        r.italic = italic > 0;
        r.link = link;
        return r;
    };
    auto same = [](const RichRun& a, const RichRun& b) {
        return a.font == b.font && a.color == b.color && a.underline == b.underline && a.bold == b.bold &&
               a.italic == b.italic && a.link == b.link;
    };
    auto append = [&](const std::string& piece) {
        if (piece.empty()) return;
        RichRun s = state();
        // A piece with the same style as the last run, right after it, extends that run:
        // "ab{b}{/b}cd" gives one run 0..4, because the empty bold section adds nothing.
        if (!runs.empty() && runs.back().end == static_cast<int>(plain.size()) && same(runs.back(), s)) {
            plain += piece;
            runs.back().end = static_cast<int>(plain.size());
            return;
        }
        s.start = static_cast<int>(plain.size());
        plain += piece;
        s.end = static_cast<int>(plain.size());
        runs.push_back(s);
    };

    size_t i = 0;
    while (i < text.size()) {
        // A '{' with no matching '}', or with an unknown tag, is kept as literal text by the code
        // below.
        if (text[i] == '{') {
            size_t close = text.find('}', i + 1);
            if (close != std::string::npos) {
                std::string tag = text.substr(i + 1, close - i - 1);
                std::string arg;
                size_t sp = tag.find(' ');
                std::string key = tag;
                if (sp != std::string::npos) {
                    key = tag.substr(0, sp);
                    arg = tag.substr(sp + 1);
                }
                bool known = true;
                // {f} without a number pushes -1 (the control's font), and {c} with a bad colour
                // pushes 0 (the control's colour). {i} with an argument is unknown and kept as
                // text. {p} adds a line break only when not already at a line start, while {/p}
                // always adds one.
                if (key == "f") fonts.push_back(ParseInt(arg, -1));
                else if (key == "/f") { if (!fonts.empty()) fonts.pop_back(); }
                else if (key == "c") colors.push_back(ParseColor(arg, 0));
                else if (key == "/c") { if (!colors.empty()) colors.pop_back(); }
                else if (key == "a") link = linkCount++;
                else if (key == "/a") link = -1;
                else if (key == "u") ++underline;
                else if (key == "/u") underline = std::max(0, underline - 1);
                else if (key == "b") ++bold;
                else if (key == "/b") bold = std::max(0, bold - 1);
                else if (key == "i" && arg.empty()) ++italic;
                else if (key == "/i") italic = std::max(0, italic - 1);
                else if (key == "n") append("\n");
                else if (key == "p") { if (!plain.empty() && plain.back() != '\n') append("\n"); }
                else if (key == "/p") append("\n");
                else known = false;
                if (known) {
                    // Skips past the whole tag.
                    i = close + 1;
                    continue;
                }
            }
        }
        // Searching from i+1 takes a literal '{' at i into this piece, so the loop always moves
        // forward; the piece stops at the next '{' so that it is examined as a possible tag.
        size_t next = text.find('{', i + 1);
        if (next == std::string::npos) next = text.size();
        append(text.substr(i, next - i));
        i = next;
    }
    (void)current;
}

namespace {

PangoContext* SharedContext() {
    // One Pango context for all layouts, created on first use through a static local. It uses grey
    // antialiasing and leaves glyph metrics unhinted.
    static PangoContext* context = [] {
        PangoFontMap* map = pango_cairo_font_map_get_default();
        PangoContext* ctx = pango_font_map_create_context(map);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(ctx, options);
        cairo_font_options_destroy(options);
        return ctx;
    }();
    return context;
}

void AddColorAttr(PangoAttrList* list, DWORD color, int start, int end) {
    // Pango channels are 16-bit, and multiplying by 257 maps 0xFF exactly to 0xFFFF (255 * 257 =
    // 65535). Alpha comes from the top byte and goes in a separate attribute over the same range.
    PangoAttribute* fg = pango_attr_foreground_new(((color >> 16) & 0xFF) * 257, ((color >> 8) & 0xFF) * 257,
                                                   (color & 0xFF) * 257);
    fg->start_index = start;
    fg->end_index = end;
    pango_attr_list_insert(list, fg);
    PangoAttribute* alpha = pango_attr_foreground_alpha_new(static_cast<guint16>(((color >> 24) & 0xFF) * 257));
    alpha->start_index = start;
    alpha->end_index = end;
    pango_attr_list_insert(list, alpha);
}

}  // namespace

TextLayout::~TextLayout() {
    // The layout is owned here and released once.
    if (layout_ != nullptr) g_object_unref(layout_);
}

bool TextLayout::IsBuiltFor(const Params& p) const {
    // Every Params field is compared along with built_, so a layout that has never been built
    // never matches.
    return built_ && p.text == params_.text && p.font == params_.font && p.color == params_.color &&
           p.style == params_.style && p.html == params_.html && p.width == params_.width &&
           p.linkColor == params_.linkColor && p.linkHoverColor == params_.linkHoverColor &&
           p.hoverLink == params_.hoverLink;
}

void TextLayout::Build(CPaintManagerUI* manager, const Params& p) {
    params_ = p;
    built_ = true;
    links_.clear();
    // The layout is reused across builds; only its font, text, attributes, width and alignment are
    // replaced.
    if (layout_ == nullptr) layout_ = pango_layout_new(SharedContext());

    const TFontInfo* base = manager != nullptr ? manager->GetFont(p.font) : nullptr;
    // Without a font from the manager, the layout keeps whatever description it already has.
    if (base != nullptr && base->desc != nullptr) pango_layout_set_font_description(layout_, base->desc);

    PangoAttrList* attrs = pango_attr_list_new();
    if (p.html) {
        std::vector<RichRun> runs;
        int linkCount = 0;
        ParseRichText(p.text, plain_, runs, linkCount);
        // One entry per {a} tag; start -1 marks a link that never received any text.
        links_.resize(linkCount);
        for (auto& l : links_) l.start = l.end = -1;
        for (const RichRun& run : runs) {
            const TFontInfo* f = (run.font >= 0 && manager != nullptr) ? manager->GetFont(run.font) : base;
            // A font attribute is added only when the run picks a font or is bold or italic. The
            // modified copy is freed because the attribute keeps its own copy.
            if (f != nullptr && f->desc != nullptr && (run.font >= 0 || run.bold || run.italic)) {
                PangoFontDescription* d = pango_font_description_copy(f->desc);
                if (run.bold) pango_font_description_set_weight(d, PANGO_WEIGHT_BOLD);
                if (run.italic) pango_font_description_set_style(d, PANGO_STYLE_ITALIC);
                PangoAttribute* a = pango_attr_font_desc_new(d);
                a->start_index = run.start;
                a->end_index = run.end;
                pango_attr_list_insert(attrs, a);
                pango_font_description_free(d);
            }
            // A run's own colour wins over the control's. For links, the hover colour is used on
            // the hovered link when set, then the link colour when set, then the run's colour.
            DWORD color = run.color != 0 ? run.color : p.color;
            if (run.link >= 0) {
                color = (run.link == p.hoverLink && p.linkHoverColor != 0) ? p.linkHoverColor
                                                                           : (p.linkColor != 0 ? p.linkColor : color);
                Link& l = links_[run.link];
                // A link split over several runs, for example with bold inside it, spans from its
                // first run's start to its last run's end.
                if (l.start < 0) l.start = run.start;
                l.end = run.end;
            }
            AddColorAttr(attrs, color, run.start, run.end);
            // Underline comes either from the {u} tag or from the font's own underline flag.
            if (run.underline || (f != nullptr && f->underline)) {
                PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
                u->start_index = run.start;
                u->end_index = run.end;
                pango_attr_list_insert(attrs, u);
            }
        }
    } else {
        plain_ = p.text;
        // Plain text gets a single colour attribute over all its bytes.
        AddColorAttr(attrs, p.color, 0, static_cast<int>(plain_.size()));
        if (base != nullptr && base->underline) {
            PangoAttribute* u = pango_attr_underline_new(PANGO_UNDERLINE_SINGLE);
            u->start_index = 0;
            u->end_index = static_cast<guint>(plain_.size());
            pango_attr_list_insert(attrs, u);
        }
    }
    pango_layout_set_text(layout_, plain_.c_str(), static_cast<int>(plain_.size()));
    pango_layout_set_attributes(layout_, attrs);
    // The layout holds its own reference to the list, so this one can be dropped.
    pango_attr_list_unref(attrs);

    // Rich text always wraps, and an ellipsis is used only on text that does not wrap.
    const bool wrap = (p.style & DT_WORDBREAK) != 0 || p.html;
    const bool ellipsis = (p.style & DT_END_ELLIPSIS) != 0 && !wrap;
    pango_layout_set_auto_dir(layout_, TRUE);
    // A width is set only when wrapping or ellipsizing with a positive rectangle width; otherwise
    // the width is unlimited, text is left-aligned, and Origin does the horizontal alignment.
    if ((wrap || ellipsis) && p.width > 0) {
        pango_layout_set_width(layout_, p.width * PANGO_SCALE);
        pango_layout_set_wrap(layout_, PANGO_WRAP_WORD_CHAR);
        pango_layout_set_ellipsize(layout_, ellipsis ? PANGO_ELLIPSIZE_END : PANGO_ELLIPSIZE_NONE);
        // The style's sides are absolute; Pango mirrors left and right for a
        // right-to-left paragraph, so mirror them back.
        const bool rtl = pango_layout_get_direction(layout_, 0) == PANGO_DIRECTION_RTL;
        // For example, DT_LEFT on right-to-left text sets PANGO_ALIGN_RIGHT, which Pango mirrors
        // back to the left edge.
        PangoAlignment align = rtl ? PANGO_ALIGN_RIGHT : PANGO_ALIGN_LEFT;
        if (p.style & DT_CENTER) align = PANGO_ALIGN_CENTER;
        else if (p.style & DT_RIGHT) align = rtl ? PANGO_ALIGN_LEFT : PANGO_ALIGN_RIGHT;
        pango_layout_set_alignment(layout_, align);
    } else {
        pango_layout_set_width(layout_, -1);
        pango_layout_set_ellipsize(layout_, PANGO_ELLIPSIZE_NONE);
        pango_layout_set_alignment(layout_, PANGO_ALIGN_LEFT);
    }
}

SIZE TextLayout::PixelSize() const {
    SIZE sz;
    if (layout_ != nullptr) pango_layout_get_pixel_size(layout_, &sz.cx, &sz.cy);
    return sz;
}

POINT TextLayout::Origin(const RECT& rc) const {
    const SIZE sz = PixelSize();
    POINT o{rc.left, rc.top};
    // When Pango has a width it already aligns each line horizontally, so x stays at rc.left.
    const bool widthSet = layout_ != nullptr && pango_layout_get_width(layout_) > 0;
    if (!widthSet) {
        // For rc 0..100 and text 40 wide with DT_CENTER, x = 0 + (100 - 40) / 2 = 30; text wider
        // than rc gives an x left of rc.left.
        if (params_.style & DT_CENTER) o.x = rc.left + (rc.right - rc.left - sz.cx) / 2;
        else if (params_.style & DT_RIGHT) o.x = rc.right - sz.cx;
    }
    // Vertical alignment is always done here from the pixel height.
    if (params_.style & DT_VCENTER) o.y = rc.top + (rc.bottom - rc.top - sz.cy) / 2;
    else if (params_.style & DT_BOTTOM) o.y = rc.bottom - sz.cy;
    return o;
}

void TextLayout::Draw(cairo_t* cr, const RECT& rc) {
    // No layout or no text: nothing is drawn.
    if (layout_ == nullptr || plain_.empty()) return;
    const POINT o = Origin(rc);
    cairo_save(cr);
    cairo_rectangle(cr, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    cairo_clip(cr);
    SetSourceColor(cr, params_.color);
    cairo_move_to(cr, o.x, o.y);
    // Updating the layout from cr makes it follow cr's transform and font options before drawing.
    pango_cairo_update_layout(cr, layout_);
    pango_cairo_show_layout(cr, layout_);
    cairo_restore(cr);
}

int TextLayout::XOfIndex(int index) const {
    if (layout_ == nullptr) return 0;
    PangoRectangle pos;
    // index is a byte offset into the plain text; the result is in pixels from the layout's
    // origin.
    pango_layout_index_to_pos(layout_, index, &pos);
    return PANGO_PIXELS(pos.x);
}

int TextLayout::IndexAtX(int x) const {
    if (layout_ == nullptr) return 0;
    int index = 0, trailing = 0;
    // y = 0 asks about the first line only. Pango reports how many characters lie past the point
    // as trailing, and the loop steps over that many whole UTF-8 characters by skipping
    // continuation bytes of the form 10xxxxxx.
    pango_layout_xy_to_index(layout_, x * PANGO_SCALE, 0, &index, &trailing);
    // Move past the character when the point is on its trailing half.
    while (trailing-- > 0 && index < static_cast<int>(plain_.size())) {
        ++index;
        while (index < static_cast<int>(plain_.size()) && (static_cast<unsigned char>(plain_[index]) & 0xC0) == 0x80)
            ++index;
    }
    return index;
}

int TextLayout::LinkAt(POINT pt, const RECT& rc) const {
    if (layout_ == nullptr || links_.empty()) return -1;
    // The point is moved into layout coordinates with the same Origin that Draw uses; a point
    // outside the text gives -1.
    const POINT o = Origin(rc);
    int index = 0, trailing = 0;
    if (!pango_layout_xy_to_index(layout_, (pt.x - o.x) * PANGO_SCALE, (pt.y - o.y) * PANGO_SCALE, &index,
                                  &trailing)) {
        return -1;
    }
    for (size_t i = 0; i < links_.size(); ++i) {
        // The first link whose byte range holds the index wins; end is exclusive.
        if (index >= links_[i].start && index < links_[i].end) return static_cast<int>(i);
    }
    return -1;
}

}  // namespace cvkit::render
