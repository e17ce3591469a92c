/*
 * Implements the push button, the option (a selectable button, exclusive within a named group) and
 * the check box on top of the label control. CButtonUI keeps hot, pushed and captured bits in
 * m_uButtonState from mouse events and repaints on each change. A release inside its rectangle, or
 * Return or Space, leads to Activate, which sends a click notification. The paint overrides choose
 * background colour, text colour and status image from that state, falling back to the label's
 * when the state-specific value is unset (zero colour or empty image). COptionUI adds a selected
 * flag whose changes deselect group peers and may notify the manager, while CCheckBoxUI only adds
 * its interface name.
 */
#include "platform/kit/button.h"

#include "platform/kit/paint_manager.h"
#include "platform/kit/render.h"

namespace cvkit {

// Buttons default to a single line of text centred both ways.
CButtonUI::CButtonUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_CENTER; }

CControlUI* CButtonUI::GetInterface(const std::string& name) {
    if (name == "Button") return this;
    return CLabelUI::GetInterface(name);
}

bool CButtonUI::Activate() {
    // When the base activation fails, no click notification is sent and false is returned.
    if (!CControlUI::Activate()) return false;
    if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_CLICK);
    return true;
}

void CButtonUI::SetEnabled(bool enabled) {
    CControlUI::SetEnabled(enabled);
    // Disabling clears every state bit, so a button disabled mid-press or while hot is not left
    // drawn pushed or hot.
    if (!enabled) m_uButtonState = 0;
}

void CButtonUI::DoEvent(TEventUI& event) {
    // While disabled or mouse-disabled, only a mouse-leave is handled here, to clear any leftover
    // state; all events go on to the label.
    if (!IsMouseEnabled() || !IsEnabled()) {
        if (event.Type == UIEVENT_MOUSELEAVE && m_uButtonState != 0) {
            m_uButtonState = 0;
            Invalidate();
        }
        CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_BUTTONDOWN:
    case UIEVENT_DBLCLICK:
        // CAPTURED marks that the press began on this button; only then do later moves and the
        // release change the pushed state.
        m_uButtonState |= UISTATE_PUSHED | UISTATE_CAPTURED;
        Invalidate();
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_uButtonState & UISTATE_CAPTURED) {
            const bool inside = CDuiRect(m_rcItem).Contains(event.ptMouse);
            const UINT before = m_uButtonState;
            // While captured, PUSHED follows whether the pointer is inside, so dragging out and
            // back in toggles the pressed look, with a repaint only on a change.
            if (inside) m_uButtonState |= UISTATE_PUSHED;
            else m_uButtonState &= ~UISTATE_PUSHED;
            if (before != m_uButtonState) Invalidate();
        }
        return;
    case UIEVENT_BUTTONUP:
        if (m_uButtonState & UISTATE_CAPTURED) {
            const bool inside = CDuiRect(m_rcItem).Contains(event.ptMouse);
            m_uButtonState &= ~(UISTATE_PUSHED | UISTATE_CAPTURED);
            Invalidate();
            // State is cleared and repainted before Activate, so the click handler sees a released
            // button; a release outside the rectangle cancels the click.
            if (inside) Activate();
        }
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
        // Return and Space activate; other keys fall through to the label.
        if (event.chKey == VK_RETURN || event.chKey == ' ') {
            Activate();
            return;
        }
        break;
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

DWORD CButtonUI::CurrentTextColor() const {
    if (IsEnabled()) {
        // Zero means unset: pushed wins over hot, and either falls back to the label's colour when
        // zero or when the button is disabled.
        if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedTextColor != 0) return m_dwPushedTextColor;
        if ((m_uButtonState & UISTATE_HOT) && m_dwHotTextColor != 0) return m_dwHotTextColor;
    }
    return CLabelUI::CurrentTextColor();
}

void CButtonUI::PaintBkColor(cairo_t* cr) {
    DWORD color = m_dwBkColor;
    if (!IsEnabled()) {
        if (m_dwDisabledBkColor != 0) color = m_dwDisabledBkColor;
    } else if ((m_uButtonState & UISTATE_PUSHED) && m_dwPushedBkColor != 0) {
        color = m_dwPushedBkColor;
    } else if ((m_uButtonState & UISTATE_HOT) && m_dwHotBkColor != 0) {
        color = m_dwHotBkColor;
    }
    render::FillRect(cr, m_rcItem, color, m_cxyColorRound.cx, m_cxyColorRound.cy);
}

// The image is tried in the order disabled, pushed, hot, focused; when the chosen one is empty or
// DrawImage fails, the normal image is drawn instead.
void CButtonUI::PaintStatusImage(cairo_t* cr) {
    if (!IsEnabled()) {
        if (!m_sDisabledImage.empty() && DrawImage(cr, m_sDisabledImage)) return;
    } else if (m_uButtonState & UISTATE_PUSHED) {
        if (!m_sPushedImage.empty() && DrawImage(cr, m_sPushedImage)) return;
    } else if (m_uButtonState & UISTATE_HOT) {
        if (!m_sHotImage.empty() && DrawImage(cr, m_sHotImage)) return;
    } else if (IsFocused() && !m_sFocusedImage.empty()) {
        if (DrawImage(cr, m_sFocusedImage)) return;
    }
    if (!m_sNormalImage.empty()) DrawImage(cr, m_sNormalImage);
}

void CButtonUI::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "normalimage") SetNormalImage(value);
    else if (name == "hotimage") SetHotImage(value);
    else if (name == "pushedimage") SetPushedImage(value);
    else if (name == "disabledimage") SetDisabledImage(value);
    else if (name == "focusedimage") m_sFocusedImage = value;
    else if (name == "hotbkcolor") m_dwHotBkColor = ParseColor(value);
    else if (name == "pushedbkcolor") m_dwPushedBkColor = ParseColor(value);
    else if (name == "disabledbkcolor") m_dwDisabledBkColor = ParseColor(value);
    else if (name == "hottextcolor") m_dwHotTextColor = ParseColor(value);
    else if (name == "pushedtextcolor") m_dwPushedTextColor = ParseColor(value);
    else CLabelUI::SetAttribute(name, value);
}

// ------------------------------------------------------------------ option

CControlUI* COptionUI::GetInterface(const std::string& name) {
    if (name == "Option") return this;
    return CButtonUI::GetInterface(name);
}

void COptionUI::DoInit() {
    // A form may select several options of a group; the last one wins.
    if (m_bSelected && !m_sGroupName.empty()) {
        // Clearing the flag first lets Selected pass its no-change check and deselect peers, so of
        // several preselected options in a group, the one initialised last stays on.
        m_bSelected = false;
        Selected(true, false);
    }
}

void COptionUI::Selected(bool selected, bool triggerEvent) {
    // Setting the current state again does nothing, which also stops the recursion when a peer is
    // deselected.
    if (m_bSelected == selected) return;
    m_bSelected = selected;
    if (selected && !m_sGroupName.empty() && m_pManager != nullptr && m_pManager->GetRoot() != nullptr) {
        // Walks every control under the root and deselects other selected options in the same
        // group, passing triggerEvent on so each deselected peer notifies too.
        m_pManager->GetRoot()->ForEach([this, triggerEvent](CControlUI* c) {
            if (c == this) return;
            auto* other = static_cast<COptionUI*>(c->GetInterface("Option"));
            if (other != nullptr && other->GetGroup() == m_sGroupName && other->IsSelected()) {
                other->Selected(false, triggerEvent);
            }
        });
    }
    if (triggerEvent && m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_SELECTCHANGED);
    Invalidate();
}

bool COptionUI::Activate() {
    if (!CButtonUI::Activate()) return false;
    // A grouped option only turns on when activated, like a radio button; an ungrouped one
    // toggles, like a check box.
    if (!m_sGroupName.empty()) Selected(true);
    else Selected(!m_bSelected);
    return true;
}

DWORD COptionUI::CurrentTextColor() const {
    // The selected text colour applies only while enabled and set (nonzero); otherwise the
    // button's pushed and hot rules decide.
    if (m_bSelected && IsEnabled() && m_dwSelectedTextColor != 0) return m_dwSelectedTextColor;
    return CButtonUI::CurrentTextColor();
}

void COptionUI::PaintBkColor(cairo_t* cr) {
    // A set selected background overrides every button state, disabled included.
    if (m_bSelected && m_dwSelectedBkColor != 0) {
        render::FillRect(cr, m_rcItem, m_dwSelectedBkColor, m_cxyColorRound.cx, m_cxyColorRound.cy);
        return;
    }
    CButtonUI::PaintBkColor(cr);
}

void COptionUI::PaintStatusImage(cairo_t* cr) {
    // The selected-hot image is tried before the plain selected image; if neither draws, the
    // button's state images apply.
    if (m_bSelected) {
        if ((m_uButtonState & UISTATE_HOT) && !m_sSelectedHotImage.empty() && DrawImage(cr, m_sSelectedHotImage))
            return;
        if (!m_sSelectedImage.empty() && DrawImage(cr, m_sSelectedImage)) return;
    }
    CButtonUI::PaintStatusImage(cr);
}

void COptionUI::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "group") m_sGroupName = value;
    else if (name == "selected") Selected(ParseBool(value), false);
    else if (name == "selectedimage") m_sSelectedImage = value;
    else if (name == "selectedhotimage") m_sSelectedHotImage = value;
    else if (name == "selectedbkcolor") m_dwSelectedBkColor = ParseColor(value);
    else if (name == "selectedtextcolor") m_dwSelectedTextColor = ParseColor(value);
    else CButtonUI::SetAttribute(name, value);
}

CControlUI* CCheckBoxUI::GetInterface(const std::string& name) {
    if (name == "CheckBox") return this;
    return COptionUI::GetInterface(name);
}

}  // namespace cvkit
