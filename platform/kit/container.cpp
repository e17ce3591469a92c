/*
 * Holds child controls and positions them. CContainerUI owns the items it stores, deletes them on
 * removal unless told not to, and passes the manager, visibility and enabled flag down to them.
 * Painting walks the items forward and hit testing walks them backward, so the last item is drawn
 * on top and tested first. The vertical and horizontal layouts replace the base SetPos, which lays
 * every child over the whole inset area, with a pass that sums fixed sizes and shares out what is
 * left among children whose estimated size is 0. The tab layout shows only the child at m_iCurSel
 * and keeps that index on the same child across inserts and removals.
 */
#include "platform/kit/container.h"

#include <algorithm>

#include "platform/kit/paint_manager.h"
#include "platform/kit/render.h"

namespace cvkit {

namespace {
// Width of the vertical scroll track, taken from the content width when the bar is shown.
constexpr int kScrollBarWidth = 9;
// Pixels scrolled per wheel notch.
constexpr int kWheelStep = 30;
}  // namespace

CContainerUI::CContainerUI() = default;

CContainerUI::~CContainerUI() {
    // Children are owned by the container and deleted with it.
    for (CControlUI* item : m_items) delete item;
}

CControlUI* CContainerUI::GetInterface(const std::string& name) {
    if (name == "Container") return this;
    return CControlUI::GetInterface(name);
}

CControlUI* CContainerUI::GetItemAt(int index) const {
    // Null for any index outside 0..count-1.
    if (index < 0 || index >= GetCount()) return nullptr;
    return m_items[index];
}

int CContainerUI::GetItemIndex(CControlUI* control) const {
    auto it = std::find(m_items.begin(), m_items.end(), control);
    // -1 when the control is not a child.
    return it == m_items.end() ? -1 : static_cast<int>(it - m_items.begin());
}

bool CContainerUI::SetItemIndex(CControlUI* control, int index) {
    int from = GetItemIndex(control);
    if (from < 0 || index < 0 || index >= GetCount()) return false;
    // index is the final position. Moving A to 2 in [A, B, C] erases it, then inserts it to give
    // [B, C, A], so index must be below the count.
    m_items.erase(m_items.begin() + from);
    m_items.insert(m_items.begin() + index, control);
    NeedUpdate();
    return true;
}

bool CContainerUI::Add(CControlUI* control) {
    return AddAt(control, GetCount());
}

bool CContainerUI::AddAt(CControlUI* control, int index) {
    // index may equal the count, which appends.
    if (control == nullptr || index < 0 || index > GetCount()) return false;
    m_items.insert(m_items.begin() + index, control);
    // init is passed as true only when the container already has a manager.
    if (m_pManager != nullptr) control->SetManager(m_pManager, this, true);
    else control->SetManager(nullptr, this, false);
    // A child added to a hidden container is hidden along with it.
    if (!IsVisible()) control->SetInternVisible(false);
    NeedUpdate();
    return true;
}

bool CContainerUI::Remove(CControlUI* control, bool doNotDestroy) {
    int index = GetItemIndex(control);
    if (index < 0) return false;
    return RemoveAt(index, doNotDestroy);
}

bool CContainerUI::RemoveAt(int index, bool doNotDestroy) {
    CControlUI* control = GetItemAt(index);
    if (control == nullptr) return false;
    m_items.erase(m_items.begin() + index);
    NeedUpdate();
    // With doNotDestroy, the control is passed to the manager's ReapObjects and detached from
    // manager and parent, and the caller owns it from then on. Otherwise it is deleted here.
    if (doNotDestroy) {
        if (m_pManager != nullptr) m_pManager->ReapObjects(control);
        control->SetManager(nullptr, nullptr, false);
    } else {
        delete control;
    }
    return true;
}

void CContainerUI::RemoveAll() {
    std::vector<CControlUI*> items;
    // The swap empties m_items before any child is destroyed, so the container already reports no
    // items during the deletes.
    items.swap(m_items);
    for (CControlUI* item : items) delete item;
    m_scrollPos = 0;
    NeedUpdate();
}

void CContainerUI::SetInset(RECT rc) {
    m_rcInset = rc;
    NeedUpdate();
}

void CContainerUI::SetChildPadding(int padding) {
    m_iChildPadding = padding;
    NeedUpdate();
}

void CContainerUI::SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init) {
    // Children are attached before the container itself.
    for (CControlUI* item : m_items) item->SetManager(manager, this, init);
    CControlUI::SetManager(manager, parent, init);
}

void CContainerUI::ForEach(const std::function<void(CControlUI*)>& visit) {
    visit(this);
    // A copy: the visitor may not change the tree, but be safe against it.
    std::vector<CControlUI*> items = m_items;
    for (CControlUI* item : items) item->ForEach(visit);
}

CControlUI* CContainerUI::HitTest(POINT pt) {
    if (!IsVisible() || !CDuiRect(m_rcItem).Contains(pt)) return nullptr;
    // A bare layout hit only by its own area does not hide the siblings
    // beneath it: a real control further down wins.
    CControlUI* bareLayout = nullptr;
    // Reverse order: the last item is painted on top, so it is tested first.
    for (auto it = m_items.rbegin(); it != m_items.rend(); ++it) {
        CControlUI* hit = (*it)->HitTest(pt);
        if (hit == nullptr) continue;
        // A hit counts as bare when it is a container with no control flags. The first bare hit is
        // kept only in case no real control lies beneath it.
        const bool bare = hit->GetInterface("Container") != nullptr && hit->GetControlFlags() == 0;
        if (!bare) return hit;
        if (bareLayout == nullptr) bareLayout = hit;
    }
    if (bareLayout != nullptr) return bareLayout;
    // When no child is hit, the container itself is hit only if it takes the mouse.
    return m_bMouseEnabled ? this : nullptr;
}

void CContainerUI::SetVisible(bool visible) {
    // Skips the children when nothing changes.
    if (m_bVisible == visible) return;
    CControlUI::SetVisible(visible);
    // Each child gets the container's resulting IsVisible() as its inherited visibility.
    for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetInternVisible(bool visible) {
    CControlUI::SetInternVisible(visible);
    for (CControlUI* item : m_items) item->SetInternVisible(IsVisible());
}

void CContainerUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    // The same flag is pushed onto every child, overriding its own setting.
    for (CControlUI* item : m_items) item->SetEnabled(enabled);
}

RECT CContainerUI::ContentRect(bool withScrollBar) const {
    CDuiRect rc(m_rcItem);
    rc.Deflate(m_rcInset);
    // The bar's width is taken from the right edge.
    if (withScrollBar) rc.right -= kScrollBarWidth;
    return rc;
}

void CContainerUI::SetFloatPos(CControlUI* child) {
    const RECT& fp = child->GetFloatPos();
    RECT rc;
    rc.left = m_rcItem.left + fp.left;
    rc.top = m_rcItem.top + fp.top;
    // Float offsets are relative to the container's top-left corner. Right and bottom are used
    // only when greater than left and top; otherwise the fixed size applies. For example, {10, 5,
    // 0, 0} with a fixed size of 80x20 gives left+10..left+90 and top+5..top+25.
    rc.right = fp.right > fp.left ? m_rcItem.left + fp.right : rc.left + child->GetFixedWidth();
    rc.bottom = fp.bottom > fp.top ? m_rcItem.top + fp.bottom : rc.top + child->GetFixedHeight();
    child->SetPos(rc, false);
}

void CContainerUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    const RECT inner = ContentRect(false);
    for (CControlUI* item : m_items) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            SetFloatPos(item);
            continue;
        }
        const RECT& pad = item->GetPadding();
        // The base layout gives each non-floating child the whole inset area minus its padding,
        // cut down to its fixed size from the top-left, so the children overlap.
        RECT r{inner.left + pad.left, inner.top + pad.top, inner.right - pad.right, inner.bottom - pad.bottom};
        if (item->GetFixedWidth() > 0) r.right = r.left + item->GetFixedWidth();
        if (item->GetFixedHeight() > 0) r.bottom = r.top + item->GetFixedHeight();
        item->SetPos(r, false);
    }
    // A content height of 0 makes ScrollBarRect return the bare track.
    m_contentHeight = 0;
    m_viewHeight = inner.bottom - inner.top;
}

void CContainerUI::SetScrollPos(int pos) {
    // Clamped to 0..GetScrollRange(); an unchanged position causes no relayout.
    pos = std::clamp(pos, 0, GetScrollRange());
    if (pos == m_scrollPos) return;
    m_scrollPos = pos;
    NeedUpdate();
}

bool CContainerUI::DoPaint(cairo_t* cr, const RECT& rcPaint, CControlUI* stopControl) {
    // false propagates up through each parent's loop and ends the paint at stopControl.
    if (this == stopControl) return false;
    CDuiRect visible;
    // Outside the dirty area nothing is drawn, but true lets the siblings continue.
    if (!visible.Intersect(rcPaint, m_rcItem)) return true;
    m_rcPaint = visible;
    cairo_save(cr);
    cairo_rectangle(cr, visible.left, visible.top, visible.GetWidth(), visible.GetHeight());
    cairo_clip(cr);
    // The border goes over the children, so a child with a background keeps it visible.
    PaintBkColor(cr);
    PaintBkImage(cr);
    PaintStatusImage(cr);
    PaintForeColor(cr);
    PaintForeImage(cr);
    PaintText(cr);
    bool go_on = true;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible()) continue;
        CDuiRect part;
        // Children outside the clipped area are skipped.
        if (!part.Intersect(visible, item->GetPos())) continue;
        if (!item->DoPaint(cr, visible, stopControl)) {
            go_on = false;
            break;
        }
    }
    // Drawn after the children so it lies over them, and only when vscrollbar is on and there is
    // something to scroll.
    if (go_on && m_bVScroll && GetScrollRange() > 0) PaintScrollBar(cr);
    if (go_on) PaintBorder(cr);
    cairo_restore(cr);
    return go_on;
}

RECT CContainerUI::ScrollBarRect() const {
    CDuiRect track(m_rcItem);
    track.Deflate(m_rcInset);
    // The track is the rightmost kScrollBarWidth pixels of the inset area.
    track.left = track.right - kScrollBarWidth;
    if (m_contentHeight <= 0 || m_viewHeight <= 0) return track;
    const int trackH = track.GetHeight();
    // Thumb height is in proportion to the view, at least 20. For example, a track of 200 with a
    // view of 200 and content of 400 gives 100. At half the range, the top is track.top +
    // 100*pos/range = track.top + 50.
    const int thumbH = std::max(20, trackH * m_viewHeight / m_contentHeight);
    const int range = GetScrollRange();
    const int top = range > 0 ? track.top + (trackH - thumbH) * m_scrollPos / range : track.top;
    return RECT{track.left, top, track.right, top + thumbH};
}

void CContainerUI::PaintScrollBar(cairo_t* cr) {
    const RECT thumb = ScrollBarRect();
    // Takes the value of thumbnormalimage="..." from the manager's default VScrollBar attribute
    // list.
    std::string style = m_pManager != nullptr ? m_pManager->GetDefaultAttributeList("VScrollBar") : std::string();
    // The shared style names the thumb picture; without one a plain thumb is drawn.
    std::string thumbImage;
    const std::string key = "thumbnormalimage=\"";
    size_t at = style.find(key);
    if (at != std::string::npos) {
        size_t end = style.find('"', at + key.size());
        if (end != std::string::npos) thumbImage = style.substr(at + key.size(), end - at - key.size());
    }
    // A missing picture or a failed draw gives the plain rounded thumb.
    if (thumbImage.empty() || !render::DrawImage(cr, thumb, m_rcPaint, thumbImage, "")) {
        render::FillRect(cr, thumb, 0x80A0A0A0, 4, 4);
    }
}

void CContainerUI::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "inset") SetInset(ParseRect(value));
    else if (name == "childpadding") SetChildPadding(ParseInt(value));
    else if (name == "childalign") {
        // Any value other than "center" or "right" means left; childvalign treats unknown values
        // as top in the same way.
        m_childAlign = value == "center" ? DT_CENTER : (value == "right" ? DT_RIGHT : DT_LEFT);
        NeedUpdate();
    } else if (name == "childvalign") {
        m_childVAlign = value == "vcenter" ? DT_VCENTER : (value == "bottom" ? DT_BOTTOM : DT_TOP);
        NeedUpdate();
    } else if (name == "vscrollbar") {
        m_bVScroll = ParseBool(value);
        NeedUpdate();
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

void CContainerUI::DoEvent(TEventUI& event) {
    // Scrolls only when the bar is on and there is range; otherwise the base class handles the
    // wheel. A nonzero wParam scrolls up by 30.
    if (event.Type == UIEVENT_SCROLLWHEEL && m_bVScroll && GetScrollRange() > 0) {
        SetScrollPos(m_scrollPos + (event.wParam ? -kWheelStep : kWheelStep));
        return;
    }
    CControlUI::DoEvent(event);
}

// ------------------------------------------------------------------ layouts

CControlUI* CVerticalLayoutUI::GetInterface(const std::string& name) {
    if (name == "VerticalLayout") return this;
    return CContainerUI::GetInterface(name);
}

namespace {

// Clamps a stretching size to the child's minimum and maximum.
int ClampSize(int v, int minV, int maxV) { return std::max(minV, std::min(v, maxV)); }

}  // namespace

void CVerticalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    // Sum of the fixed heights; a scrolling layout whose content is taller
    // than its view keeps room for the bar.
    auto measure = [&](const RECT& inner, int& adjustables, int& minStretch) {
        // The sum covers the clamped heights of fixed children, the minimum heights of stretching
        // children (estimated height 0), the paddings and the gaps between children. Floating
        // children are left out.
        const SIZE avail{inner.right - inner.left, inner.bottom - inner.top};
        int total = 0, count = 0;
        adjustables = minStretch = 0;
        for (CControlUI* item : m_items) {
            if (!item->IsVisible() || item->IsFloat()) continue;
            SIZE sz = item->EstimateSize(avail);
            const RECT& pad = item->GetPadding();
            if (sz.cy == 0) {
                ++adjustables;
                minStretch += item->GetMinHeight();
                total += item->GetMinHeight();
            } else {
                total += ClampSize(sz.cy, item->GetMinHeight(), item->GetMaxHeight());
            }
            total += pad.top + pad.bottom;
            ++count;
        }
        if (count > 1) total += (count - 1) * m_iChildPadding;
        return total;
    };
    int adjustables = 0, minStretch = 0;
    RECT inner = ContentRect(false);
    int fixedTotal = measure(inner, adjustables, minStretch);
    // A bar is kept only with no stretching children, which would otherwise shrink to fit, and
    // only when the content is taller than the view.
    const bool bar = m_bVScroll && adjustables == 0 && fixedTotal > inner.bottom - inner.top;
    if (bar) {
        inner = ContentRect(true);
        // Measured again at the narrower width, since estimates are given the available width.
        fixedTotal = measure(inner, adjustables, minStretch);
    }
    const int availW = inner.right - inner.left;
    const int availH = inner.bottom - inner.top;
    // Space left over after everything except the stretch minimums. For example, an available
    // height of 300 with 100 of fixed content and two stretching children of minimum 0 gives 200.
    const int expandTotal = std::max(0, availH - (fixedTotal - minStretch));
    int expandLeft = expandTotal;
    int stretchSeen = 0;
    m_contentHeight = fixedTotal;
    m_viewHeight = availH;
    // Without a bar, the scroll offset goes back to 0.
    m_scrollPos = bar ? std::clamp(m_scrollPos, 0, std::max(0, m_contentHeight - m_viewHeight)) : 0;
    int y = inner.top - m_scrollPos;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            SetFloatPos(item);
            continue;
        }
        SIZE sz = item->EstimateSize({availW, availH});
        const RECT& pad = item->GetPadding();
        int h;
        if (sz.cy == 0) {
            ++stretchSeen;
            // Each stretching child gets an equal share, and the last takes what is left. For
            // example, 100 over three children gives 33, 33 and 34, before clamping to each
            // child's limits.
            h = stretchSeen == adjustables ? expandLeft : expandTotal / adjustables;
            h = ClampSize(h, item->GetMinHeight(), item->GetMaxHeight());
            expandLeft -= h;
        } else {
            h = ClampSize(sz.cy, item->GetMinHeight(), item->GetMaxHeight());
        }
        // A child with estimated width 0 fills the width minus its padding.
        int w = sz.cx == 0 ? availW - pad.left - pad.right : ClampSize(sz.cx, item->GetMinWidth(), item->GetMaxWidth());
        int x = inner.left + pad.left;
        // Centring uses the full width and ignores the child's padding.
        if (sz.cx != 0 && m_childAlign == DT_CENTER) x = inner.left + (availW - w) / 2;
        else if (sz.cx != 0 && m_childAlign == DT_RIGHT) x = inner.right - pad.right - w;
        item->SetPos(RECT{x, y + pad.top, x + w, y + pad.top + h}, false);
        y += pad.top + h + pad.bottom + m_iChildPadding;
    }
}

CControlUI* CHorizontalLayoutUI::GetInterface(const std::string& name) {
    if (name == "HorizontalLayout") return this;
    return CContainerUI::GetInterface(name);
}

void CHorizontalLayoutUI::SetPos(RECT rc, bool needInvalidate) {
    CControlUI::SetPos(rc, needInvalidate);
    // Unlike the vertical layout, no scroll bar is considered.
    const RECT inner = ContentRect(false);
    const int availW = inner.right - inner.left;
    const int availH = inner.bottom - inner.top;
    int adjustables = 0, fixedTotal = 0, count = 0, minStretch = 0;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible() || item->IsFloat()) continue;
        SIZE sz = item->EstimateSize({availW, availH});
        const RECT& pad = item->GetPadding();
        if (sz.cx == 0) {
            ++adjustables;
            minStretch += item->GetMinWidth();
            fixedTotal += item->GetMinWidth();
        } else {
            fixedTotal += ClampSize(sz.cx, item->GetMinWidth(), item->GetMaxWidth());
        }
        fixedTotal += pad.left + pad.right;
        ++count;
    }
    if (count > 1) fixedTotal += (count - 1) * m_iChildPadding;
    const int expandTotal = std::max(0, availW - (fixedTotal - minStretch));
    int expandLeft = expandTotal;
    int stretchSeen = 0;
    int x = inner.left;
    // Fixed-size children only: "childalign" places the row.
    if (adjustables == 0 && m_childAlign == DT_CENTER) x += (availW - fixedTotal) / 2;
    else if (adjustables == 0 && m_childAlign == DT_RIGHT) x += availW - fixedTotal;
    for (CControlUI* item : m_items) {
        if (!item->IsVisible()) continue;
        if (item->IsFloat()) {
            SetFloatPos(item);
            continue;
        }
        SIZE sz = item->EstimateSize({availW, availH});
        const RECT& pad = item->GetPadding();
        int w;
        if (sz.cx == 0) {
            ++stretchSeen;
            // Shared out as in the vertical layout: equal shares, with the remainder going to the
            // last stretching child.
            w = stretchSeen == adjustables ? expandLeft : expandTotal / adjustables;
            w = ClampSize(w, item->GetMinWidth(), item->GetMaxWidth());
            expandLeft -= w;
        } else {
            w = ClampSize(sz.cx, item->GetMinWidth(), item->GetMaxWidth());
        }
        int h = sz.cy == 0 ? availH - pad.top - pad.bottom : ClampSize(sz.cy, item->GetMinHeight(), item->GetMaxHeight());
        int y = inner.top + pad.top;
        // Vertical alignment applies only to children with a fixed estimated height; the others
        // fill the height minus their padding.
        if (sz.cy != 0 && m_childVAlign == DT_VCENTER) y = inner.top + (availH - h) / 2;
        else if (sz.cy != 0 && m_childVAlign == DT_BOTTOM) y = inner.bottom - pad.bottom - h;
        item->SetPos(RECT{x + pad.left, y, x + pad.left + w, y + h}, false);
        x += pad.left + w + pad.right + m_iChildPadding;
    }
}

// -------------------------------------------------------------------- tabs

CControlUI* CTabLayoutUI::GetInterface(const std::string& name) {
    if (name == "TabLayout") return this;
    return CContainerUI::GetInterface(name);
}

bool CTabLayoutUI::Add(CControlUI* control) { return AddAt(control, GetCount()); }

bool CTabLayoutUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    // The first visible child added while nothing is selected becomes the current page. Every
    // other child is hidden, and the index shifts when a child is inserted at or before it.
    if (m_iCurSel == -1 && control->IsVisible()) {
        m_iCurSel = index;
        return true;
    }
    control->SetVisible(false);
    if (m_iCurSel >= index) ++m_iCurSel;
    return true;
}

bool CTabLayoutUI::Remove(CControlUI* control, bool doNotDestroy) {
    // The index is taken before removal, since the child is gone afterwards.
    int index = GetItemIndex(control);
    if (!CContainerUI::Remove(control, doNotDestroy)) return false;
    if (m_iCurSel == index) {
        m_iCurSel = -1;
        // Removing the current page selects the first remaining child.
        if (GetCount() > 0) SelectItem(0);
    } else if (m_iCurSel > index) {
        --m_iCurSel;
    }
    return true;
}

void CTabLayoutUI::RemoveAll() {
    m_iCurSel = -1;
    CContainerUI::RemoveAll();
}

bool CTabLayoutUI::SelectItem(int index) {
    if (index < 0 || index >= GetCount()) return false;
    // Already current and shown: nothing to do.
    if (index == m_iCurSel && m_items[index]->IsVisible()) return true;
    m_iCurSel = index;
    // Only the chosen child stays visible.
    for (int i = 0; i < GetCount(); ++i) m_items[i]->SetVisible(i == index);
    NeedUpdate();
    return true;
}

bool CTabLayoutUI::SelectItem(CControlUI* control) {
    return SelectItem(GetItemIndex(control));
}

void CTabLayoutUI::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "selectedid") {
        m_iInitSel = ParseInt(value);
        // Applied at once when a manager is attached; otherwise DoInit applies the stored value.
        if (m_pManager != nullptr) SelectItem(m_iInitSel);
    } else {
        CContainerUI::SetAttribute(name, value);
    }
}

// An out-of-range stored index makes SelectItem return false and leaves the selection as it is.
void CTabLayoutUI::DoInit() { SelectItem(m_iInitSel); }

}  // namespace cvkit
