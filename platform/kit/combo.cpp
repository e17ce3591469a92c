/*
 * Implements a drop-down combo whose items are child controls that are never laid out or
 * hit-tested inside the box. The box paints the selected item's text over a picture for its state.
 * The open list is served by the GetPopupRect, PaintPopup and DoPopupEvent overrides. OpenList
 * places the combo in the manager's popup slot, and ClosePopup or the destructor takes it out
 * again. The selection, hot row and list scroll offset are shared by selecting, painting and hit
 * testing, and AddAt, RemoveAt and RemoveAll keep them in step with the item vector.
 */
#include "platform/kit/combo.h"

#include <algorithm>

#include "platform/kit/button.h"
#include "platform/kit/paint_manager.h"
#include "platform/kit/render.h"

namespace cvkit {

namespace {
// Row height for an item whose fixed height is 0 or less.
constexpr int kDefaultItemHeight = 24;
// Width taken from the right of each row for the list's thumb when the list scrolls.
constexpr int kListScrollBar = 6;
}  // namespace

CListLabelElementUI::CListLabelElementUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT; }

CControlUI* CListLabelElementUI::GetInterface(const std::string& name) {
    if (name == "ListLabelElement" || name == "ListItem") return this;
    return CLabelUI::GetInterface(name);
}

void CListLabelElementUI::SetAttribute(const std::string& name, const std::string& value) {
    // The form's "selected" only sets the flag; CComboUI::DoInit reads it to pick the starting
    // selection.
    if (name == "selected") m_bSelected = ParseBool(value);
    else CLabelUI::SetAttribute(name, value);
}

CComboUI::CComboUI() = default;

void CComboUI::DoInit() {
    // A selection made before init wins over the form's flags. Otherwise the first flagged item is
    // chosen, with no notification, and items without the ListLabelElement interface are skipped.
    if (m_iCurSel >= 0) return;
    for (int i = 0; i < GetCount(); ++i) {
        auto* item = static_cast<CListLabelElementUI*>(m_items[i]->GetInterface("ListLabelElement"));
        if (item != nullptr && item->IsSelected()) {
            SelectItem(i, false, false);
            return;
        }
    }
}

CComboUI::~CComboUI() {
    // Clears the manager's popup slot only when this combo holds it, so the manager is not left
    // with a destroyed control as its popup.
    if (m_bOpen && m_pManager != nullptr && m_pManager->GetPopup() == this) m_pManager->SetPopup(nullptr);
}

CControlUI* CComboUI::GetInterface(const std::string& name) {
    if (name == "Combo") return this;
    return CContainerUI::GetInterface(name);
}

std::string CComboUI::GetText() const {
    // With no selection (-1), GetItemAt gives null and the text is empty.
    CControlUI* item = GetItemAt(m_iCurSel);
    return item != nullptr ? item->GetText() : std::string();
}

bool CComboUI::SelectItem(int index, bool, bool triggerEvent) {
    // Out of range changes nothing. Otherwise the flag moves from the old item (none when old is
    // -1) to the new one, and a notification goes out only when the index changed, so selecting
    // the current item again is silent.
    if (index < 0 || index >= GetCount()) return false;
    const int old = m_iCurSel;
    if (auto* prev = static_cast<CListLabelElementUI*>(GetItemAt(old) ? GetItemAt(old)->GetInterface("ListLabelElement") : nullptr))
        prev->SetSelectedFlag(false);
    m_iCurSel = index;
    if (auto* item = static_cast<CListLabelElementUI*>(GetItemAt(index)->GetInterface("ListLabelElement")))
        item->SetSelectedFlag(true);
    Invalidate();
    if (triggerEvent && m_pManager != nullptr && old != index) {
        m_pManager->SendNotify(this, DUI_MSGTYPE_ITEMSELECT, static_cast<WPARAM>(index), static_cast<LPARAM>(old));
    }
    return true;
}

bool CComboUI::AddAt(CControlUI* control, int index) {
    if (!CContainerUI::AddAt(control, index)) return false;
    // Keeps the selection on the same item. With the selection at 2, inserting at 1 moves it to 3.
    // Inserting after it, or with no selection (-1), leaves it unchanged.
    if (m_iCurSel >= index) ++m_iCurSel;
    return true;
}

bool CComboUI::RemoveAt(int index, bool doNotDestroy) {
    if (!CContainerUI::RemoveAt(index, doNotDestroy)) return false;
    // Removing the selected item leaves nothing selected and sends no notification; removing an
    // earlier item shifts the index down.
    if (m_iCurSel == index) m_iCurSel = -1;
    else if (m_iCurSel > index) --m_iCurSel;
    // The hot index may now name another item, and a shorter list must not stay scrolled past its
    // end.
    m_hotItem = -1;
    m_listScroll = std::clamp(m_listScroll, 0, std::max(0, ListHeight() - GetPopupRect().bottom + GetPopupRect().top));
    return true;
}

void CComboUI::RemoveAll() {
    CContainerUI::RemoveAll();
    m_iCurSel = -1;
    m_hotItem = -1;
    m_listScroll = 0;
}

void CComboUI::SetPos(RECT rc, bool needInvalidate) {
    // Items live in the list, not inside the box.
    CControlUI::SetPos(rc, needInvalidate);
}

CControlUI* CComboUI::HitTest(POINT pt) {
    // Returns the combo itself, never a child, so every press in the box reaches this control's
    // DoEvent.
    if (!IsVisible() || !m_bMouseEnabled || !CDuiRect(m_rcItem).Contains(pt)) return nullptr;
    return this;
}

int CComboUI::ItemHeight(int index) const {
    CControlUI* item = GetItemAt(index);
    // 0 for an out-of-range index, which OpenList relies on when nothing is selected.
    if (item == nullptr) return 0;
    return item->GetFixedHeight() > 0 ? item->GetFixedHeight() : kDefaultItemHeight;
}

int CComboUI::ListHeight() const {
    int h = 0;
    for (int i = 0; i < GetCount(); ++i) {
        // Hidden items take no room in the list.
        if (m_items[i]->IsVisible()) h += ItemHeight(i);
    }
    return h;
}

RECT CComboUI::GetPopupRect() const {
    // Width comes from dropboxsize, or the box width when that is 0. Height is capped by
    // dropboxsize's height (150 when 0) and by the list height plus 2 for the 1-pixel border. For
    // example, three 24-pixel rows give min(150, 74) = 74. The list opens below the box and moves
    // above only when it would pass the client's bottom and there is room above.
    const int width = m_dropBox.cx > 0 ? m_dropBox.cx : GetWidth();
    const int height = std::min(m_dropBox.cy > 0 ? m_dropBox.cy : 150, ListHeight() + 2);
    SIZE client = m_pManager != nullptr ? m_pManager->GetClientSize() : SIZE{0, 0};
    RECT rc{m_rcItem.left, m_rcItem.bottom, m_rcItem.left + width, m_rcItem.bottom + height};
    if (rc.bottom > client.cy && m_rcItem.top - height >= 0) {
        rc.top = m_rcItem.top - height;
        rc.bottom = m_rcItem.top;
    }
    return rc;
}

void CComboUI::OpenList() {
    // Does nothing when already open, without a manager, or with no items.
    if (m_bOpen || m_pManager == nullptr || GetCount() == 0) return;
    m_bOpen = true;
    m_hotItem = -1;
    // Show the selected item.
    const RECT popup = GetPopupRect();
    int y = 0;
    // y becomes the top of the selected row; with no selection the loop does not run and y stays
    // 0.
    for (int i = 0; i < m_iCurSel && i < GetCount(); ++i) y += ItemHeight(i);
    const int view = popup.bottom - popup.top - 2;
    // Scrolls only when the selected row is not fully in view, putting it at the top, then clamps.
    // For example, with 24-pixel rows, selection 10, a view of 148 and scroll 0: y = 240 and 264 >
    // 148, so scroll becomes 240 and is then limited to ListHeight - 148.
    if (y < m_listScroll || y + ItemHeight(m_iCurSel) > m_listScroll + view) m_listScroll = y;
    m_listScroll = std::clamp(m_listScroll, 0, std::max(0, ListHeight() - view));
    // The popup slot is set before the dropdown notification and the repaint.
    m_pManager->SetPopup(this);
    m_pManager->SendNotify(this, DUI_MSGTYPE_DROPDOWN);
    m_pManager->Invalidate(popup);
    Invalidate();
}

void CComboUI::ClosePopup() {
    if (!m_bOpen) return;
    const RECT popup = GetPopupRect();
    m_bOpen = false;
    // Clears both hot and pushed states of the box as the list closes.
    m_uButtonState = 0;
    if (m_pManager != nullptr) {
        if (m_pManager->GetPopup() == this) m_pManager->SetPopup(nullptr);
        m_pManager->Invalidate(popup);
    }
    Invalidate();
}

int CComboUI::ItemAtPoint(POINT pt) const {
    if (!m_bOpen) return -1;
    CDuiRect popup(GetPopupRect());
    // Rows start inside the 1-pixel border, so the border itself hits no item.
    popup.Deflate(RECT{1, 1, 1, 1});
    if (!popup.Contains(pt)) return -1;
    // Rows are stacked from the inner top, moved up by the scroll offset, skipping hidden items as
    // the painter does.
    int y = popup.top - m_listScroll;
    for (int i = 0; i < GetCount(); ++i) {
        if (!m_items[i]->IsVisible()) continue;
        const int h = ItemHeight(i);
        if (pt.y >= y && pt.y < y + h) return i;
        y += h;
    }
    return -1;
}

void CComboUI::ScrollList(int delta) {
    const RECT popup = GetPopupRect();
    const int view = popup.bottom - popup.top - 2;
    // Clamped between 0 and the list height minus the view; at either end nothing changes and
    // nothing is repainted.
    const int next = std::clamp(m_listScroll + delta, 0, std::max(0, ListHeight() - view));
    if (next == m_listScroll) return;
    m_listScroll = next;
    if (m_pManager != nullptr) m_pManager->Invalidate(popup);
}

void CComboUI::DoPopupEvent(TEventUI& event) {
    const RECT popup = GetPopupRect();
    switch (event.Type) {
    case UIEVENT_MOUSEMOVE: {
        int hot = ItemAtPoint(event.ptMouse);
        if (hot != m_hotItem) {
            m_hotItem = hot;
            if (m_pManager != nullptr) m_pManager->Invalidate(popup);
        }
        break;
    }
    case UIEVENT_SCROLLWHEEL:
        // A nonzero wParam scrolls up. The step is the first item's height, even when that item is
        // hidden.
        ScrollList(event.wParam ? -ItemHeight(0) : ItemHeight(0));
        break;
    case UIEVENT_BUTTONUP: {
        int index = ItemAtPoint(event.ptMouse);
        // A release on the border or outside every row does nothing.
        if (index >= 0) {
            // Closes before selecting, so a handler of "itemselect" already sees IsDropped() as
            // false.
            ClosePopup();
            SelectItem(index);
        }
        break;
    }
    case UIEVENT_KEYDOWN:
        if (event.chKey == VK_ESCAPE) ClosePopup();
        break;
    default:
        break;
    }
}

void CComboUI::DoEvent(TEventUI& event) {
    // A disabled or mouse-disabled combo gets only the base handling: no push, hover or opening.
    if (!IsMouseEnabled() || !IsEnabled()) {
        CContainerUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
        m_uButtonState |= UISTATE_PUSHED;
        Invalidate();
        return;
    case UIEVENT_BUTTONUP:
        m_uButtonState &= ~UISTATE_PUSHED;
        // Toggles only when the button is released inside the box, so pressing and dragging out
        // opens nothing.
        if (CDuiRect(m_rcItem).Contains(event.ptMouse)) {
            if (m_bOpen) ClosePopup();
            else OpenList();
        }
        Invalidate();
        return;
    case UIEVENT_MOUSEENTER:
        m_uButtonState |= UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_MOUSELEAVE:
        m_uButtonState &= ~UISTATE_HOT;
        Invalidate();
        return;
    case UIEVENT_KEYDOWN:
        // Down and Up move one step within range. With nothing selected, both pick index 0. With
        // no items, both call SelectItem with an out-of-range index, which returns false.
        if (event.chKey == VK_DOWN) SelectItem(std::min(GetCount() - 1, m_iCurSel + 1));
        else if (event.chKey == VK_UP) SelectItem(std::max(0, m_iCurSel - 1));
        return;
    // Consumed here, so CContainerUI::DoEvent never scrolls the combo.
    case UIEVENT_SCROLLWHEEL:
        return;
    default:
        break;
    }
    CContainerUI::DoEvent(event);
}

bool CComboUI::DoPaint(cairo_t* cr, const RECT& rcPaint, CControlUI* stopControl) {
    // Returning false at stopControl stops the painting of everything after it.
    if (this == stopControl) return false;
    CDuiRect visible;
    if (!visible.Intersect(rcPaint, m_rcItem)) return true;
    m_rcPaint = visible;
    PaintBkColor(cr);
    // Box picture for the state.
    bool drawn = false;
    // Priority: disabled, then pushed or open, then hot. A missing picture or a failed draw falls
    // back to the normal picture.
    if (!IsEnabled() && !m_sDisabledImage.empty()) drawn = DrawImage(cr, m_sDisabledImage);
    else if ((m_uButtonState & UISTATE_PUSHED || m_bOpen) && !m_sPushedImage.empty()) drawn = DrawImage(cr, m_sPushedImage);
    else if ((m_uButtonState & UISTATE_HOT) && !m_sHotImage.empty()) drawn = DrawImage(cr, m_sHotImage);
    if (!drawn && !m_sNormalImage.empty()) DrawImage(cr, m_sNormalImage);
    // Selected text.
    const std::string text = GetText();
    if (!text.empty()) {
        CDuiRect rc(m_rcItem);
        rc.Deflate(m_rcTextPadding);
        render::TextLayout::Params p;
        p.text = text;
        p.font = m_iFont;
        // The text colour is textcolor, else the manager's default font colour, else opaque black.
        // When disabled, the manager's disabled colour overrides all of these.
        p.color = m_dwTextColor != 0 ? m_dwTextColor : (m_pManager ? m_pManager->GetDefaultFontColor() : 0xFF000000);
        if (!IsEnabled() && m_pManager != nullptr) p.color = m_pManager->GetDefaultDisabledColor();
        p.style = DT_SINGLELINE | DT_VCENTER | DT_LEFT | DT_END_ELLIPSIS;
        p.width = rc.GetWidth();
        // The cached layout is rebuilt only when its parameters differ from those it was built
        // for.
        if (!m_textLayout.IsBuiltFor(p)) m_textLayout.Build(m_pManager, p);
        m_textLayout.Draw(cr, rc);
    }
    PaintBorder(cr);
    return true;
}

void CComboUI::PaintPopup(cairo_t* cr, const RECT& rcPaint) {
    const CDuiRect popup(GetPopupRect());
    CDuiRect visible;
    if (!visible.Intersect(rcPaint, popup)) return;
    cairo_save(cr);
    cairo_rectangle(cr, popup.left, popup.top, popup.GetWidth(), popup.GetHeight());
    cairo_clip(cr);
    // The whole popup is first filled with the item background, so rows with a 0 colour show
    // through to it.
    render::FillRect(cr, popup, m_itemBkColor);
    CDuiRect inner(popup);
    inner.Deflate(RECT{1, 1, 1, 1});
    const bool scroll = ListHeight() > inner.GetHeight();
    int y = inner.top - m_listScroll;
    for (int i = 0; i < GetCount(); ++i) {
        CControlUI* item = m_items[i];
        if (!item->IsVisible()) continue;
        const int h = ItemHeight(i);
        RECT row{inner.left, y, inner.right - (scroll ? kListScrollBar : 0), y + h};
        y += h;
        // Rows outside the view are skipped, but y has already moved past them, so the rows below
        // stay in place.
        if (row.bottom <= inner.top || row.top >= inner.bottom) continue;
        DWORD bk = 0;
        if (i == m_iCurSel) bk = m_itemSelectedBkColor;
        // Assigned after the selected colour, so hovering wins on the selected row.
        if (i == m_hotItem) bk = m_itemHotBkColor;
        render::FillRect(cr, row, bk);
        CDuiRect textRc(row);
        textRc.Deflate(m_itemTextPadding);
        render::TextLayout layout;
        render::TextLayout::Params p;
        p.text = item->GetText();
        auto* label = static_cast<CLabelUI*>(item->GetInterface("Label"));
        // Font order: itemfont, else the item's own label font, else -1.
        p.font = m_itemFont >= 0 ? m_itemFont : (label != nullptr ? label->GetFont() : -1);
        p.color = (i == m_iCurSel && m_itemSelectedTextColor != 0) ? m_itemSelectedTextColor
                  : m_itemTextColor != 0 ? m_itemTextColor
                  : (m_pManager != nullptr ? m_pManager->GetDefaultFontColor() : 0xFF000000);
        p.style = DT_SINGLELINE | DT_VCENTER | DT_LEFT;
        layout.Build(m_pManager, p);
        layout.Draw(cr, textRc);
    }
    if (scroll) {
        const int view = inner.GetHeight();
        const int total = ListHeight();
        // Thumb height is in proportion to the share in view, at least 20. For example, a view of
        // 148 and a total of 240 give 148*148/240 = 91. At the maximum scroll of 92, top =
        // inner.top + 57*92/92 = inner.top + 57, so the thumb ends at the view's bottom.
        // std::max(1, ...) keeps the divisor positive.
        const int thumbH = std::max(20, view * view / total);
        const int top = inner.top + (view - thumbH) * m_listScroll / std::max(1, total - view);
        render::FillRect(cr, RECT{inner.right - kListScrollBar + 1, top, inner.right - 1, top + thumbH}, 0x80A0A0A0, 2, 2);
    }
    render::DrawBorder(cr, popup, 1, m_listBorderColor);
    cairo_restore(cr);
}

void CComboUI::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "normalimage") m_sNormalImage = value;
    else if (name == "hotimage") m_sHotImage = value;
    else if (name == "pushedimage") m_sPushedImage = value;
    else if (name == "disabledimage") m_sDisabledImage = value;
    else if (name == "textpadding") m_rcTextPadding = ParseRect(value);
    else if (name == "font") m_iFont = ParseInt(value, -1);
    else if (name == "textcolor") m_dwTextColor = ParseColor(value);
    else if (name == "dropboxsize") m_dropBox = ParseSize(value);
    else if (name == "itemfont") m_itemFont = ParseInt(value, -1);
    else if (name == "itemtextcolor") m_itemTextColor = ParseColor(value);
    else if (name == "itembkcolor") m_itemBkColor = ParseColor(value);
    else if (name == "itemhotbkcolor") m_itemHotBkColor = ParseColor(value);
    else if (name == "itemselectedbkcolor") m_itemSelectedBkColor = ParseColor(value);
    else if (name == "itemselectedtextcolor") m_itemSelectedTextColor = ParseColor(value);
    else if (name == "itemtextpadding") m_itemTextPadding = ParseRect(value);
    else if (name == "itembordercolor" || name == "dropboxbordercolor") m_listBorderColor = ParseColor(value);
    else CContainerUI::SetAttribute(name, value);
}

}  // namespace cvkit
