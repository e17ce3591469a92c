/*
 * Paints the skin's extra controls and registers them with the kit's factory. The result icon
 * draws its check mark or cross from a fixed set of two lines, picked by its name; the settings
 * toggle draws a chevron that flips with selection, and the carousel dots get narrower unselected
 * backgrounds. The progress bar caches a highlight picture on first paint, starts a timer that
 * pushes the highlight forward each tick, and draws it cropped to the filled part until the bar
 * reaches its maximum, when the timer stops and the picture is dropped.
 */
#include "ui/controls/control_ex.h"

#include <algorithm>
#include <cmath>

namespace cvui {

using cvkit::CDuiRect;
using cvkit::RECT;

namespace {

// Draws lines with the pen of the marks: solid, width w, the given caps and
// join, clipped to the part being repainted.
void StrokeLines(cairo_t* cr, const RECT& clip, const MarkLine* lines, int count, cvkit::DWORD color, double width,
                 cairo_line_cap_t cap, cairo_line_join_t join) {
    // Save and restore keep the clip and pen settings from leaking into the rest of the control's
    // painting.
    cairo_save(cr);
    cairo_rectangle(cr, clip.left, clip.top, clip.right - clip.left, clip.bottom - clip.top);
    cairo_clip(cr);
    cvkit::render::SetSourceColor(cr, color);
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_GOOD);
    cairo_set_line_width(cr, width);
    cairo_set_line_cap(cr, cap);
    cairo_set_line_join(cr, join);
    for (int i = 0; i < count; ++i) {
        cairo_move_to(cr, lines[i].x1, lines[i].y1);
        cairo_line_to(cr, lines[i].x2, lines[i].y2);
        // Each line is stroked on its own, so the two lines are never joined; the cap decides how
        // their ends look.
        cairo_stroke(cr);
    }
    cairo_restore(cr);
}

// A zero divisor gives -1; the product is taken in 64 bits so it cannot overflow before the
// division.
int MulDiv(int a, int b, int c) {
    if (c == 0) return -1;
    const long long p = static_cast<long long>(a) * b;
    // Rounded to the nearest integer, halves away from zero.
    return static_cast<int>(p >= 0 ? (p + c / 2) / c : (p - c / 2) / c);
}

}  // namespace

void CheckMarkLines(const RECT& rc, MarkLine out[2]) {
    const double l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    // Both lines end at the same point (l + 38, b - 27.08), the bottom vertex of the check.
    out[0] = {l + 25, t + 42, l + 38, b - 27.08};
    out[1] = {r - 23.5, t + 26.5, l + 38, b - 27.08};
}

void CrossLines(const RECT& rc, MarkLine out[2]) {
    const double l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    // The two diagonals of a square inset by 25.83 on every side.
    out[0] = {l + 25.83, t + 25.83, r - 25.83, b - 25.83};
    out[1] = {r - 25.83, t + 25.83, l + 25.83, b - 25.83};
}

void ChevronLines(const RECT& rc, bool open, MarkLine out[2]) {
    const double r = rc.right, t = rc.top;
    // Anchored to the top-right corner: open puts the apex at (r - 8, t + 6), above both ends at t
    // + 11, so it points up; closed moves the apex down to t + 11.
    if (open) {
        out[0] = {r - 13, t + 11, r - 8, t + 6};
        out[1] = {r - 3, t + 11, r - 8, t + 6};
    } else {
        out[0] = {r - 13, t + 6, r - 8, t + 11};
        out[1] = {r - 3, t + 6, r - 8, t + 11};
    }
}

// ----------------------------------------------------------- CControlExUI

cvkit::CControlUI* CControlExUI::CreateControl() { return new CControlExUI; }

cvkit::CControlUI* CControlExUI::GetInterface(const std::string& name) {
    if (name == "ControlEx") return this;
    return CControlUI::GetInterface(name);
}

bool CControlExUI::DoPaint(cairo_t* cr, const RECT& rcPaint, cvkit::CControlUI* stopControl) {
    // When the base paint reports false, that result is passed on and no mark is drawn.
    if (!CControlUI::DoPaint(cr, rcPaint, stopControl)) return false;
    CDuiRect part;
    // Nothing of the control lies in the repainted area.
    if (!part.Intersect(rcPaint, m_rcItem)) return true;
    // The marks are placed by the whole icon and clipped to the part being
    // repainted, so a partial repaint draws the same pixels as a full one.
    MarkLine lines[2];
    if (m_sName == "logo_install_ok") {
        CheckMarkLines(m_rcItem, lines);
        // The pen takes the control's border colour, 6 pixels wide; controls with other names get
        // only the base paint.
        StrokeLines(cr, part, lines, 2, m_dwBorderColor, 6.0, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_MITER);
    } else if (m_sName == "logo_install_fail") {
        CrossLines(m_rcItem, lines);
        StrokeLines(cr, part, lines, 2, m_dwBorderColor, 6.0, CAIRO_LINE_CAP_SQUARE, CAIRO_LINE_JOIN_MITER);
    }
    return true;
}

// ------------------------------------------------------------ COptionExUI

cvkit::CControlUI* COptionExUI::CreateControl() { return new COptionExUI; }

cvkit::CControlUI* COptionExUI::GetInterface(const std::string& name) {
    if (name == "OptionEx") return this;
    return COptionUI::GetInterface(name);
}

bool COptionExUI::DoPaint(cairo_t* cr, const RECT& rcPaint, cvkit::CControlUI* stopControl) {
    if (!CControlUI::DoPaint(cr, rcPaint, stopControl)) return false;
    CDuiRect part;
    if (!part.Intersect(rcPaint, m_rcItem)) return true;
    if (m_sName == "install_setting") {
        MarkLine lines[2];
        ChevronLines(m_rcItem, IsSelected(), lines);
        // The chevron uses the text colour with a 1.5-pixel round pen, and follows IsSelected on
        // every paint.
        StrokeLines(cr, part, lines, 2, m_dwTextColor, 1.5, CAIRO_LINE_CAP_ROUND, CAIRO_LINE_JOIN_ROUND);
    }
    return true;
}

void COptionExUI::PaintBkColor(cairo_t* cr) {
    // Unselected carousel dots lose 5 pixels of background on each side, keeping the rounded
    // corners; selected ones paint as a normal option.
    if (m_sGroupName == "image_play_option" && !IsSelected()) {
        RECT rc = m_rcItem;
        rc.left += 5;
        rc.right -= 5;
        cvkit::render::FillRect(cr, rc, m_dwBkColor, m_cxyColorRound.cx, m_cxyColorRound.cy);
        return;
    }
    COptionUI::PaintBkColor(cr);
}

// ---------------------------------------------------------- CProgressExUI

cvkit::CControlUI* CProgressExUI::CreateControl() { return new CProgressExUI; }

CProgressExUI::~CProgressExUI() {
    // Stops the highlight timer before the control goes away so no tick reaches it afterwards.
    if (m_pManager != nullptr) m_pManager->KillTimer(this, kHighlightTimer);
    movingRect_ = RECT{};
    ReleaseMoveImage();
}

cvkit::CControlUI* CProgressExUI::GetInterface(const std::string& name) {
    if (name == "ProgressEx") return this;
    return CProgressUI::GetInterface(name);
}

bool CProgressExUI::IsHighlightTimerRunning() const {
    return m_pManager != nullptr && m_pManager->HasTimer(const_cast<CProgressExUI*>(this), kHighlightTimer);
}

void CProgressExUI::SetMoveForeImage(const std::string& path) {
    // Setting the same path again changes nothing; a new path drops the cached picture so the next
    // paint loads it and restarts the timer.
    if (path == moveForeImage_) return;
    moveForeImage_ = path;
    ReleaseMoveImage();
    Invalidate();
}

void CProgressExUI::SetAttribute(const std::string& name, const std::string& value) {
    if (cvkit::EqualsNoCase(name, "moveforeimage")) SetMoveForeImage(value);
    else CProgressUI::SetAttribute(name, value);
}

bool CProgressExUI::LoadMoveImage() {
    moveImage_ = cvkit::CPaintManagerUI::GetImage(moveForeImage_);
    if (moveImage_ == nullptr) return false;
    // The timer starts only when the picture exists and the control is attached to a manager.
    if (m_pManager != nullptr) m_pManager->SetTimer(this, kHighlightTimer, kHighlightPeriodMs);
    return true;
}

void CProgressExUI::DoEvent(cvkit::TEventUI& event) {
    if (event.Type == cvkit::UIEVENT_TIMER && event.wParam == kHighlightTimer) {
        // A zero or negative range consumes the tick without moving anything.
        if (m_nMax - m_nMin <= 0) return;
        // The step grows with the value: value 30 on a 0..100 range gives 6 pixels per tick; below
        // 5 of 100 the division gives 0, raised to 1 so the highlight still moves.
        int step = m_nValue * 20 / (m_nMax - m_nMin);
        if (step == 0) step = 1;
        if (m_bHorizontal) movingRect_.left += step;
        else movingRect_.top += step;
        Invalidate();
        return;
    }
    CProgressUI::DoEvent(event);
}

void CProgressExUI::PaintForeImage(cairo_t* cr) {
    CProgressUI::PaintForeImage(cr);
    // Nothing extra is drawn at the minimum, or with no manager to own the timer.
    if (m_nValue == m_nMin || m_pManager == nullptr) return;
    if (moveImage_ == nullptr && !LoadMoveImage()) return;
    // A full bar ends the effect: the highlight is reset, the timer stopped and the picture
    // released.
    if (m_nValue == m_nMax) {
        movingRect_ = RECT{};
        m_pManager->KillTimer(this, kHighlightTimer);
        ReleaseMoveImage();
        return;
    }
    const int W = m_rcItem.right - m_rcItem.left;
    const int H = m_rcItem.bottom - m_rcItem.top;
    RECT fill{};
    if (m_bHorizontal) {
        // Horizontal bars fill from the left: min 0, max 100, value 40 and width 300 give a fill
        // right edge of 120.
        fill = RECT{0, 0, static_cast<int>(static_cast<float>((m_nValue - m_nMin) * W) * 1.0f / (m_nMax - m_nMin)), H};
    } else {
        // Vertical bars fill from the bottom, so the fill's top is the unfilled share of the
        // height.
        fill = RECT{0, static_cast<int>(static_cast<float>(H * (m_nMax - m_nValue)) * 1.0f / (m_nMax - m_nMin)), W, H};
    }
    const int s = m_pManager->GetDPIScale();
    // Converts the fill from scaled pixels back by the DPI scale: scale 150 turns a width of 300
    // into 200.
    const int w = MulDiv(fill.right - fill.left, 100, s);
    const int h = MulDiv(fill.bottom - fill.top, 100, s);
    fill.left = MulDiv(fill.left, 100, s);
    fill.top = MulDiv(fill.top, 100, s);
    fill.right = fill.left + w;
    fill.bottom = fill.top + h;

    const int pw = moveImage_->width;
    const int ph = moveImage_->height;
    // An empty highlight starts at the fill's top-left corner.
    if (movingRect_.right - movingRect_.left <= 0) {
        movingRect_.left = fill.left;
        movingRect_.top = fill.top;
    }
    // The highlight is cut off at the fill's end or at the picture's own size, whichever comes
    // first.
    movingRect_.right = std::min<int>(fill.right, movingRect_.left + pw);
    movingRect_.bottom = std::min<int>(fill.bottom, movingRect_.top + ph);
    const int mw = movingRect_.right - movingRect_.left;
    const int mh = movingRect_.bottom - movingRect_.top;
    // Once less than half the picture fits, the highlight jumps back to the fill's start and this
    // frame draws nothing, so it runs across the bar again.
    if ((m_bHorizontal && mw < pw / 2) || mh < ph / 2) {
        movingRect_.left = fill.left;
        movingRect_.top = fill.top;
        return;
    }
    char modify[200];
    // The source crops the picture to the part still visible, so the cut-off highlight is not
    // stretched into the smaller destination.
    std::snprintf(modify, sizeof modify, "dest='%d,%d,%d,%d' source='%d,%d,%d,%d'", movingRect_.left, movingRect_.top,
                  movingRect_.right, movingRect_.bottom, 0, 0, std::min(pw, mw), std::min(ph, mh));
    DrawImage(cr, moveForeImage_, modify);
}

void RegisterCustomControls() {
    auto* factory = cvkit::CControlFactory::GetInstance();
    // The factory keys are these class names.
    factory->RegistControl("CProgressExUI", &CProgressExUI::CreateControl);
    factory->RegistControl("COptionExUI", &COptionExUI::CreateControl);
    factory->RegistControl("CControlExUI", &CControlExUI::CreateControl);
}

}  // namespace cvui
