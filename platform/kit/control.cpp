/*
 * Implements the base control: setters, layout hooks, painting, invalidation and event entry.
 * Setters that change size, padding, float state or visibility call NeedParentUpdate so the parent
 * lays out again. Setters that change only the look call Invalidate, which clips the item
 * rectangle by every ancestor before asking the manager to repaint. SetAttribute maps form
 * attribute names onto these setters, and ApplyAttributeList turns a quoted name=value list into
 * SetAttribute calls. DoPaint clips to the repaint area, keeps that area in m_rcPaint for image
 * drawing, and paints fixed layers from background to border.
 */
#include "platform/kit/control.h"

#include <algorithm>

#include "platform/kit/paint_manager.h"
#include "platform/kit/render.h"

namespace cvkit {

CControlUI::CControlUI() = default;

CControlUI::~CControlUI() {
    // Only an attached control calls the manager, passing itself to ReapObjects before
    // destruction.
    if (m_pManager != nullptr) m_pManager->ReapObjects(this);
}

CControlUI* CControlUI::GetInterface(const std::string& name) {
    if (name == "Control") return this;
    return nullptr;
}

void CControlUI::SetText(const std::string& text) {
    // Equal text returns early, so setting the same text never causes a repaint.
    if (m_sText == text) return;
    m_sText = text;
    Invalidate();
}

void CControlUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    m_pManager = manager;
    m_pParent = parent;
    // DoInit runs only when init is true and a manager is given, so detaching with a null manager
    // never calls it.
    if (init && manager != nullptr) DoInit();
}

void CControlUI::ForEach(const std::function<void(CControlUI*)>& visit) { visit(this); }

CControlUI* CControlUI::HitTest(POINT pt) {
    // Invisible or mouse-disabled controls are never hit. The base class returns itself, since it
    // has no children to search.
    if (!IsVisible() || !m_bMouseEnabled) return nullptr;
    return CDuiRect(m_rcItem).Contains(pt) ? this : nullptr;
}

void CControlUI::SetPos(RECT rc, bool needInvalidate) {
    // Inverted rectangles collapse to zero size, e.g. left 50 and right 40 become left 50 and
    // right 50.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    // When the rectangle changes, the old area is invalidated first so the vacated pixels repaint.
    // This is skipped for an empty old rectangle or a parentless control. The Invalidate after the
    // assignment covers the new area.
    if (needInvalidate && !(rc == m_rcItem)) {
        CDuiRect old(m_rcItem);
        if (m_pManager != nullptr && m_pParent != nullptr && !old.IsEmpty()) m_pManager->Invalidate(old);
    }
    m_rcItem = rc;
    m_bUpdateNeeded = false;
    if (needInvalidate) Invalidate();
}

void CControlUI::SetFixedWidth(int cx) {
    // Negative and unchanged widths are ignored. Zero is accepted and, through EstimateSize, means
    // stretch.
    if (cx < 0 || m_cxyFixed.cx == cx) return;
    m_cxyFixed.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetFixedHeight(int cy) {
    if (cy < 0 || m_cxyFixed.cy == cy) return;
    m_cxyFixed.cy = cy;
    NeedParentUpdate();
}

void CControlUI::SetMinWidth(int cx) {
    if (cx < 0 || m_cxyMin.cx == cx) return;
    m_cxyMin.cx = cx;
    NeedParentUpdate();
}

void CControlUI::SetPadding(RECT rc) {
    m_rcPadding = rc;
    NeedParentUpdate();
}

void CControlUI::SetFloat(bool f) {
    if (m_bFloat == f) return;
    m_bFloat = f;
    NeedParentUpdate();
}

// The available size is ignored, so the estimate is exactly the fixed size.
SIZE CControlUI::EstimateSize(SIZE) { return m_cxyFixed; }

void CControlUI::SetVisible(bool visible) {
    if (m_bVisible == visible) return;
    // Visibility is the combination of m_bVisible and m_bInternVisible, so the parent lays out
    // again only when that combination changes. For example, toggling m_bVisible while internally
    // hidden asks for no layout.
    const bool was = IsVisible();
    m_bVisible = visible;
    if (m_bFocused && !visible && m_pManager != nullptr) m_pManager->SetFocus(nullptr);
    if (IsVisible() != was) NeedParentUpdate();
}

// Unlike SetVisible, this only stores the flag and drops focus; it asks for neither layout nor
// repaint.
void CControlUI::SetInternVisible(bool visible) {
    m_bInternVisible = visible;
    if (!visible && m_bFocused && m_pManager != nullptr) m_pManager->SetFocus(nullptr);
}

void CControlUI::SetEnabled(bool enabled) {
    if (m_bEnabled == enabled) return;
    m_bEnabled = enabled;
    Invalidate();
}

void CControlUI::SetFocus() {
    if (m_pManager != nullptr) m_pManager->SetFocus(this);
}

bool CControlUI::Activate() { return IsVisible() && IsEnabled(); }

void CControlUI::SetBkColor(DWORD c) {
    if (m_dwBkColor == c) return;
    m_dwBkColor = c;
    Invalidate();
}

void CControlUI::SetBorderColor(DWORD c) {
    m_dwBorderColor = c;
    Invalidate();
}

void CControlUI::SetBorderSize(int size) {
    // Negative border sizes are clamped to 0.
    m_nBorderSize = std::max(0, size);
    Invalidate();
}

void CControlUI::SetBorderRound(SIZE sz) {
    m_cxyBorderRound = sz;
    Invalidate();
}

void CControlUI::SetBkImage(const std::string& image) {
    if (m_sBkImage == image) return;
    m_sBkImage = image;
    Invalidate();
}

void CControlUI::SetForeImage(const std::string& image) {
    if (m_sForeImage == image) return;
    m_sForeImage = image;
    Invalidate();
}

void CControlUI::SetAttribute(const std::string& name, const std::string& value) {
    // Names not listed are ignored here. For "cursor", any value other than "hand" (matched
    // without case) gives the arrow.
    if (name == "name") m_sName = value;
    else if (name == "text") SetText(value);
    else if (name == "tooltip") m_sToolTip = value;
    else if (name == "userdata") m_sUserData = value;
    else if (name == "pos") {
        // "pos" stores the floating position and also derives the fixed size from it. A rectangle
        // with left 10, top 20, right 110 and bottom 60 gives 100 by 40; an inverted pair gives 0.
        // The fields are set directly, so the layout request is made by hand.
        RECT rc = ParseRect(value);
        m_rcFloatPos = rc;
        m_cxyFixed.cx = std::max(0, rc.right - rc.left);
        m_cxyFixed.cy = std::max(0, rc.bottom - rc.top);
        NeedParentUpdate();
    } else if (name == "padding") SetPadding(ParseRect(value));
    else if (name == "width") SetFixedWidth(ParseInt(value));
    else if (name == "height") SetFixedHeight(ParseInt(value));
    else if (name == "minwidth") SetMinWidth(ParseInt(value));
    else if (name == "minheight") m_cxyMin.cy = ParseInt(value);
    else if (name == "maxwidth") m_cxyMax.cx = ParseInt(value);
    else if (name == "maxheight") m_cxyMax.cy = ParseInt(value);
    else if (name == "float") SetFloat(ParseBool(value));
    else if (name == "visible") SetVisible(ParseBool(value));
    else if (name == "enabled") SetEnabled(ParseBool(value));
    else if (name == "mouse") m_bMouseEnabled = ParseBool(value);
    else if (name == "bkcolor" || name == "bkcolor1") SetBkColor(ParseColor(value));
    else if (name == "forecolor") m_dwForeColor = ParseColor(value);
    else if (name == "bordercolor") SetBorderColor(ParseColor(value));
    else if (name == "focusbordercolor") m_dwFocusBorderColor = ParseColor(value);
    else if (name == "bordersize") SetBorderSize(ParseInt(value));
    else if (name == "borderround") SetBorderRound(ParseSize(value));
    else if (name == "colorround") m_cxyColorRound = ParseSize(value);
    else if (name == "bkimage") SetBkImage(value);
    else if (name == "foreimage") SetForeImage(value);
    else if (name == "cursor") m_cursor = EqualsNoCase(value, "hand") ? CursorKind::Hand : CursorKind::Arrow;
}

// Whitespace is skipped only before a key. The key runs up to '=', and the value must start right
// after '=' with a single or double quote and end at the next matching quote. Parsing stops at the
// first malformed pair, after the earlier pairs are already applied. For example, a="1" b='x"y'
// sets a to 1 and b to x"y.
void CControlUI::ApplyAttributeList(const std::string& list) {
    size_t i = 0;
    while (i < list.size()) {
        while (i < list.size() && (list[i] == ' ' || list[i] == '\t' || list[i] == '\n' || list[i] == '\r')) ++i;
        size_t eq = list.find('=', i);
        if (eq == std::string::npos) break;
        std::string key = list.substr(i, eq - i);
        size_t q = eq + 1;
        if (q >= list.size() || (list[q] != '"' && list[q] != '\'')) break;
        char quote = list[q];
        size_t end = list.find(quote, q + 1);
        if (end == std::string::npos) break;
        SetAttribute(key, list.substr(q + 1, end - q - 1));
        i = end + 1;
    }
}

bool CControlUI::DoPaint(cairo_t* cr, const RECT& rcPaint, CControlUI* stopControl) {
    // Reaching stopControl returns false, which ends the whole paint. A control outside the
    // repaint area returns true so that painting goes on with the others.
    if (this == stopControl) return false;
    CDuiRect visible;
    if (!visible.Intersect(rcPaint, m_rcItem)) return true;
    // DrawImage reads m_rcPaint, so it must be set before the layers paint.
    m_rcPaint = visible;
    PaintRect(cr);
    return true;
}

void CControlUI::PaintRect(cairo_t* cr) {
    // The layers are drawn bottom to top, so the border lands over every image and the text.
    PaintBkColor(cr);
    PaintBkImage(cr);
    PaintStatusImage(cr);
    PaintForeColor(cr);
    PaintForeImage(cr);
    PaintText(cr);
    PaintBorder(cr);
}

void CControlUI::PaintBkColor(cairo_t* cr) {
    render::FillRect(cr, m_rcItem, m_dwBkColor, m_cxyColorRound.cx, m_cxyColorRound.cy);
}

void CControlUI::PaintBkImage(cairo_t* cr) {
    if (!m_sBkImage.empty()) DrawImage(cr, m_sBkImage);
}

void CControlUI::PaintStatusImage(cairo_t*) {}

void CControlUI::PaintForeColor(cairo_t* cr) { render::FillRect(cr, m_rcItem, m_dwForeColor); }

void CControlUI::PaintForeImage(cairo_t* cr) {
    if (!m_sForeImage.empty()) DrawImage(cr, m_sForeImage);
}

void CControlUI::PaintText(cairo_t*) {}

void CControlUI::PaintBorder(cairo_t* cr) {
    // The focus border colour replaces the normal one only while focused and only when it is
    // non-zero.
    DWORD color = (m_bFocused && m_dwFocusBorderColor != 0) ? m_dwFocusBorderColor : m_dwBorderColor;
    render::DrawBorder(cr, m_rcItem, m_nBorderSize, color, m_cxyBorderRound.cx, m_cxyBorderRound.cy);
}

bool CControlUI::DrawImage(cairo_t* cr, const std::string& image, const std::string& modify) {
    return render::DrawImage(cr, m_rcItem, m_rcPaint, image, modify);
}

void CControlUI::Invalidate() {
    // Invisible or unattached controls never request a repaint.
    if (!IsVisible() || m_pManager == nullptr) return;
    CDuiRect rc(m_rcItem);
    // Clip to the visible part of every ancestor.
    for (CControlUI* p = m_pParent; p != nullptr; p = p->m_pParent) {
        CDuiRect clipped;
        // A rectangle lying wholly outside any ancestor requests nothing.
        if (!clipped.Intersect(rc, p->GetPos())) return;
        rc = clipped;
    }
    if (m_pParent == nullptr && m_pManager->GetRoot() != this) return;  // not in the tree (a timer owner)
    m_pManager->Invalidate(rc);
}

void CControlUI::NeedUpdate() {
    if (!IsVisible()) return;
    m_bUpdateNeeded = true;
    Invalidate();
    // After the clipped Invalidate, the full item rectangle is invalidated again with no ancestor
    // clipping and no root check.
    if (m_pManager != nullptr) m_pManager->Invalidate(m_rcItem);
}

void CControlUI::NeedParentUpdate() {
    // A child asks its parent to lay out again; a control without a parent marks itself instead.
    if (m_pParent != nullptr) {
        m_pParent->NeedUpdate();
        m_pParent->Invalidate();
    } else {
        NeedUpdate();
    }
}

void CControlUI::Event(TEventUI& event) { DoEvent(event); }

void CControlUI::DoEvent(TEventUI& event) {
    // Focus changes only set the flag and repaint, so PaintBorder switches to the focus border
    // colour. Of the other events, only the scroll wheel is passed to the parent.
    if (event.Type == UIEVENT_SETFOCUS) {
        m_bFocused = true;
        Invalidate();
        return;
    }
    if (event.Type == UIEVENT_KILLFOCUS) {
        m_bFocused = false;
        Invalidate();
        return;
    }
    // Unhandled input bubbles to the parent (wheel scrolling of containers).
    if (m_pParent != nullptr && (event.Type == UIEVENT_SCROLLWHEEL)) m_pParent->DoEvent(event);
}

}  // namespace cvkit
