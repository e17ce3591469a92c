/*
 * Implements text controls that draw through one cached render::TextLayout. Layout gathers the
 * text, font, colour, style, width, link colours and hovered link into Params, and rebuilds
 * m_layout only when IsBuiltFor rejects them, so painting, measuring, hit tests and link counting
 * share one layout. With showhtml, mouse events track the hovered and pressed link, and a press
 * and release on the same link sends a link notification. Form attributes map to setters or to
 * bits of m_uTextStyle. CTextUI and CRichEditUI differ from CLabelUI only in their default style
 * and in the attributes they accept.
 */
#include "platform/kit/label.h"

#include "platform/kit/paint_manager.h"

namespace cvkit {

CLabelUI::CLabelUI() = default;

CControlUI* CLabelUI::GetInterface(const std::string& name) {
    if (name == "Label") return this;
    return CControlUI::GetInterface(name);
}

UINT CLabelUI::GetControlFlags() const {
    // The const_cast is needed because LinkCount may rebuild the cached layout. The cursor flag is
    // set only for rich text that has at least one link.
    return (m_bShowHtml && const_cast<CLabelUI*>(this)->LinkCount() > 0) ? static_cast<UINT>(UIFLAG_SETCURSOR) : 0u;
}

void CLabelUI::SetText(const std::string& text) {
    if (m_sText == text) return;
    m_sText = text;
    // Link indices belonged to the old text, so the hover and press state is dropped.
    m_hoverLink = m_pressedLink = -1;
    // An auto-width label's size depends on its text, so its parent must lay it out again.
    if (m_bAutoCalcWidth) NeedParentUpdate();
    Invalidate();
}

void CLabelUI::SetFont(int id) {
    m_iFont = id;
    Invalidate();
}

void CLabelUI::SetTextColor(DWORD c) {
    m_dwTextColor = c;
    Invalidate();
}

void CLabelUI::SetDisabledTextColor(DWORD c) {
    m_dwDisabledTextColor = c;
    Invalidate();
}

void CLabelUI::SetTextStyle(UINT style) {
    m_uTextStyle = style;
    Invalidate();
}

void CLabelUI::SetTextPadding(RECT rc) {
    m_rcTextPadding = rc;
    Invalidate();
}

void CLabelUI::SetShowHtml(bool html) {
    m_bShowHtml = html;
    Invalidate();
}

// The order is: the control's own colour, then the manager's default, then a fixed fallback. A
// value of 0 counts as unset.
DWORD CLabelUI::CurrentTextColor() const {
    if (!IsEnabled()) {
        if (m_dwDisabledTextColor != 0) return m_dwDisabledTextColor;
        return m_pManager != nullptr ? m_pManager->GetDefaultDisabledColor() : 0xFFA7A6AA;
    }
    if (m_dwTextColor != 0) return m_dwTextColor;
    return m_pManager != nullptr ? m_pManager->GetDefaultFontColor() : 0xFF000000;
}

RECT CLabelUI::TextRect() const {
    CDuiRect rc(m_rcItem);
    rc.Deflate(m_rcTextPadding);
    return rc;
}

render::TextLayout& CLabelUI::Layout(int width, DWORD color) {
    render::TextLayout::Params p;
    p.text = m_sText;
    p.font = m_iFont;
    p.color = color;
    p.style = m_uTextStyle;
    p.html = m_bShowHtml;
    p.width = width;
    if (m_pManager != nullptr) {
        p.linkColor = m_pManager->GetDefaultLinkFontColor();
        p.linkHoverColor = m_pManager->GetDefaultLinkHoverFontColor();
    }
    p.hoverLink = m_hoverLink;
    // hoverLink is part of Params, so a hover change also leads to a rebuild.
    if (!m_layout.IsBuiltFor(p)) m_layout.Build(m_pManager, p);
    return m_layout;
}

SIZE CLabelUI::MeasureText(int width) { return Layout(width, CurrentTextColor()).PixelSize(); }

// Example: text 80 wide, padding 4 and 4, minimum width 100 gives 88, which is raised to 100. The
// height is the fixed height.
SIZE CLabelUI::EstimateSize(SIZE available) {
    if (m_bAutoCalcWidth) {
        SIZE text = MeasureText(-1);
        int cx = text.cx + m_rcTextPadding.left + m_rcTextPadding.right;
        if (cx < m_cxyMin.cx) cx = m_cxyMin.cx;
        return SIZE{cx, m_cxyFixed.cy};
    }
    return CControlUI::EstimateSize(available);
}

void CLabelUI::PaintText(cairo_t* cr) {
    // Empty text draws nothing and builds no layout.
    if (m_sText.empty()) return;
    const RECT rc = TextRect();
    Layout(rc.right - rc.left, CurrentTextColor()).Draw(cr, rc);
}

int CLabelUI::LinkAt(POINT pt) {
    if (!m_bShowHtml) return -1;
    const RECT rc = TextRect();
    // Uses the same width and colour as PaintText, so hit tests reuse the drawn layout instead of
    // rebuilding it.
    return Layout(rc.right - rc.left, CurrentTextColor()).LinkAt(pt, rc);
}

int CLabelUI::LinkCount() {
    if (!m_bShowHtml) return 0;
    const RECT rc = TextRect();
    return Layout(rc.right - rc.left, CurrentTextColor()).LinkCount();
}

CursorKind CLabelUI::CursorAt(POINT pt) const {
    if (m_bShowHtml && const_cast<CLabelUI*>(this)->LinkAt(pt) >= 0) return CursorKind::Hand;
    return m_cursor;
}

void CLabelUI::DoEvent(TEventUI& event) {
    // Only enabled rich-text labels track links; every other case goes to the base control.
    if (m_bShowHtml && IsEnabled()) {
        switch (event.Type) {
        case UIEVENT_MOUSEMOVE: {
            int link = LinkAt(event.ptMouse);
            if (link != m_hoverLink) {
                m_hoverLink = link;
                Invalidate();
            }
            return;
        }
        case UIEVENT_MOUSELEAVE:
            if (m_hoverLink != -1) {
                m_hoverLink = -1;
                Invalidate();
            }
            return;
        case UIEVENT_BUTTONDOWN:
            m_pressedLink = LinkAt(event.ptMouse);
            return;
        case UIEVENT_BUTTONUP: {
            int link = LinkAt(event.ptMouse);
            const int pressed = m_pressedLink;
            m_pressedLink = -1;
            // Notifies only when the release is over the link that was pressed; a press on link 2
            // released over link 3 sends nothing. The link index travels in wParam.
            if (link >= 0 && link == pressed && m_pManager != nullptr) {
                m_pManager->SendNotify(this, DUI_MSGTYPE_LINK, static_cast<WPARAM>(link));
            }
            return;
        }
        default:
            break;
        }
    }
    CControlUI::DoEvent(event);
}

void CLabelUI::SetAttribute(const std::string& name, const std::string& value) {
    if (name == "font") SetFont(ParseInt(value, -1));
    else if (name == "textcolor") SetTextColor(ParseColor(value));
    else if (name == "disabledtextcolor") SetDisabledTextColor(ParseColor(value));
    else if (name == "textpadding") SetTextPadding(ParseRect(value));
    else if (name == "showhtml") SetShowHtml(ParseBool(value));
    else if (name == "autocalcwidth") {
        m_bAutoCalcWidth = ParseBool(value);
        // Switching auto width changes the reported size, so the parent must lay it out again.
        NeedParentUpdate();
    } else if (name == "align") {
        // Both horizontal bits are cleared first, so "center" replaces an earlier "right". Any
        // other value leaves neither bit set.
        m_uTextStyle &= ~(DT_CENTER | DT_RIGHT);
        if (value.find("center") != std::string::npos) m_uTextStyle |= DT_CENTER;
        else if (value.find("right") != std::string::npos) m_uTextStyle |= DT_RIGHT;
        Invalidate();
    } else if (name == "valign") {
        m_uTextStyle &= ~(DT_VCENTER | DT_BOTTOM);
        // "vcenter" and "center" both give vertical centring. They are checked before "bottom", so
        // "bottom" applies only when neither is found.
        if (value.find("vcenter") != std::string::npos || value.find("center") != std::string::npos)
            m_uTextStyle |= DT_VCENTER;
        else if (value.find("bottom") != std::string::npos) m_uTextStyle |= DT_BOTTOM;
        Invalidate();
    } else if (name == "wordbreak") {
        // Keeps word break and single line mutually exclusive.
        if (ParseBool(value)) {
            m_uTextStyle |= DT_WORDBREAK;
            m_uTextStyle &= ~DT_SINGLELINE;
        } else {
            m_uTextStyle &= ~DT_WORDBREAK;
            m_uTextStyle |= DT_SINGLELINE;
        }
        Invalidate();
    } else if (name == "endellipsis") {
        if (ParseBool(value)) m_uTextStyle |= DT_END_ELLIPSIS;
        else m_uTextStyle &= ~DT_END_ELLIPSIS;
        Invalidate();
    } else if (name == "rtlreading") {
        // Also right-aligns the text. A false value leaves the style unchanged.
        if (ParseBool(value)) m_uTextStyle |= DT_RTLREADING | DT_RIGHT;
    } else {
        CControlUI::SetAttribute(name, value);
    }
}

// Replaces the whole default style, so the text wraps and is not vertically centred.
CTextUI::CTextUI() { m_uTextStyle = DT_WORDBREAK; }

CControlUI* CTextUI::GetInterface(const std::string& name) {
    if (name == "Text") return this;
    return CLabelUI::GetInterface(name);
}

CRichEditUI::CRichEditUI() { m_uTextStyle = DT_WORDBREAK; }

CControlUI* CRichEditUI::GetInterface(const std::string& name) {
    if (name == "RichEdit") return this;
    return CLabelUI::GetInterface(name);
}

void CRichEditUI::SetAttribute(const std::string& name, const std::string& value) {
    // These rich-edit attributes are accepted and ignored, so they never reach the label or
    // control handlers.
    if (name == "readonly") m_bReadOnly = ParseBool(value);
    else if (name == "multiline" || name == "vscrollbar" || name == "rich" || name == "autovscroll") return;
    else CLabelUI::SetAttribute(name, value);
}

}  // namespace cvkit
