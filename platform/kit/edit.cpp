/*
 * Edits one line of UTF-8 text, with the caret and the anchor held as byte offsets; the selection
 * is the span between them in either order. Typing and deletion go through ReplaceSelection, which
 * rebuilds the string, enforces the character limit and sends a text-changed notification. Caret
 * movement goes through MoveCaret, which restarts the blink. PaintText scrolls horizontally to
 * keep the caret visible, then draws the selection, the text and the caret clipped to the text
 * rectangle. Focus events start and stop the caret timer, and the timer's ticks toggle the caret's
 * visibility.
 */
#include "platform/kit/edit.h"

#include <algorithm>

#include "platform/kit/paint_manager.h"
#include "platform/kit/render.h"

namespace cvkit {

namespace {
// Used for SetTimer and KillTimer, and matched against event.wParam so only this timer's ticks
// toggle the caret.
constexpr UINT kCaretTimer = 0x7E01;
constexpr UINT kCaretPeriodMs = 530;

// UTF-8 encoding of one code point.
std::string EncodeUtf8(uint32_t cp) {
    std::string out;
    if (cp < 0x80) {
        out += static_cast<char>(cp);
    } else if (cp < 0x800) {
        out += static_cast<char>(0xC0 | (cp >> 6));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else if (cp < 0x10000) {
        out += static_cast<char>(0xE0 | (cp >> 12));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (cp >> 18));
        out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (cp & 0x3F));
    }
    return out;
}

// Counts every byte that is not a continuation byte (10xxxxxx), so "héllo", which is 6 bytes,
// counts as 5.
int CountChars(const std::string& text) {
    int n = 0;
    for (unsigned char c : text) {
        if ((c & 0xC0) != 0x80) ++n;
    }
    return n;
}
}  // namespace

CEditUI::CEditUI() { m_uTextStyle = DT_SINGLELINE | DT_VCENTER | DT_LEFT; }

CEditUI::~CEditUI() = default;

CControlUI* CEditUI::GetInterface(const std::string& name) {
    if (name == "Edit") return this;
    return CLabelUI::GetInterface(name);
}

// Unlike ReplaceSelection, this sends no text-changed notification.
void CEditUI::SetText(const std::string& text) {
    if (m_sText == text) return;
    m_sText = text;
    // The caret and anchor go to the end with nothing selected, and the scroll resets so PaintText
    // recomputes it.
    m_caret = m_anchor = static_cast<int>(m_sText.size());
    m_scrollX = 0;
    Invalidate();
}

// An end below zero or past the text means the end of the text, so SetSel(0, -1) selects
// everything. The start becomes the anchor, so the caret sits at end.
void CEditUI::SetSel(int start, int end) {
    const int size = static_cast<int>(m_sText.size());
    if (end < 0 || end > size) end = size;
    start = std::clamp(start, 0, size);
    m_anchor = start;
    m_caret = end;
    Invalidate();
}

void CEditUI::SetSelAll() { SetSel(0, -1); }

int CEditUI::GetSelStart() const { return std::min(m_anchor, m_caret); }
int CEditUI::GetSelEnd() const { return std::max(m_anchor, m_caret); }
std::string CEditUI::GetSelText() const { return m_sText.substr(GetSelStart(), GetSelEnd() - GetSelStart()); }

// Steps back over continuation bytes. With "aé" (61 C3 A9) and index 3: 2 is a continuation byte,
// 1 is C3, so the result is 1.
int CEditUI::PrevChar(int index) const {
    if (index <= 0) return 0;
    --index;
    while (index > 0 && (static_cast<unsigned char>(m_sText[index]) & 0xC0) == 0x80) --index;
    return index;
}

// With "aé" and index 1: 2 is a continuation byte, so the result is 3.
int CEditUI::NextChar(int index) const {
    const int size = static_cast<int>(m_sText.size());
    if (index >= size) return size;
    ++index;
    while (index < size && (static_cast<unsigned char>(m_sText[index]) & 0xC0) == 0x80) ++index;
    return index;
}

void CEditUI::ReplaceSelection(const std::string& with) {
    const int start = GetSelStart();
    const int end = GetSelEnd();
    std::string next = m_sText.substr(0, start) + with + m_sText.substr(end);
    // The limit counts characters, not bytes, and applies only when it is positive. An edit that
    // would exceed it is dropped whole: no change to the text or caret and no notification.
    if (m_maxChar > 0 && CountChars(next) > m_maxChar) return;
    m_sText = next;
    // The caret lands after the inserted bytes, with nothing selected.
    m_caret = m_anchor = start + static_cast<int>(with.size());
    Invalidate();
    if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_TEXTCHANGED);
}

void CEditUI::MoveCaret(int to, bool extend) {
    m_caret = std::clamp(to, 0, static_cast<int>(m_sText.size()));
    // With extend the anchor stays put, so Shift-moves grow or shrink the selection.
    if (!extend) m_anchor = m_caret;
    RestartBlink();
}

void CEditUI::RestartBlink() {
    // The caret is shown at once, so it is visible right after each key or click.
    m_caretOn = true;
    if (m_pManager != nullptr && IsFocused()) m_pManager->SetTimer(this, kCaretTimer, kCaretPeriodMs);
    Invalidate();
}

int CEditUI::IndexAtPoint(POINT pt) {
    CDuiRect rc(TextRect());
    render::TextLayout& layout = Layout(-1, CurrentTextColor());
    const POINT origin = layout.OriginIn(rc);
    // Uses the same unwrapped layout as PaintText and adds m_scrollX to turn a view x into an x
    // within the text.
    return layout.IndexAtX(pt.x - origin.x + m_scrollX);
}

void CEditUI::DoEvent(TEventUI& event) {
    // A disabled edit gets only label behaviour: no focus, caret or editing.
    if (!IsMouseEnabled() || !IsEnabled()) {
        CLabelUI::DoEvent(event);
        return;
    }
    switch (event.Type) {
    case UIEVENT_SETFOCUS:
        m_bFocused = true;
        // Lets the next press tell that focus has just arrived.
        m_justFocused = true;
        if (m_bAutoSelAll) SetSelAll();
        RestartBlink();
        if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_SETFOCUS);
        return;
    case UIEVENT_KILLFOCUS:
        m_bFocused = false;
        m_justFocused = false;
        m_caretOn = false;
        m_selecting = false;
        if (m_pManager != nullptr) {
            m_pManager->KillTimer(this, kCaretTimer);
            m_pManager->SendNotify(this, DUI_MSGTYPE_KILLFOCUS);
        }
        Invalidate();
        return;
    case UIEVENT_TIMER:
        if (event.wParam == kCaretTimer) {
            m_caretOn = !m_caretOn;
            Invalidate();
        }
        return;
    case UIEVENT_BUTTONDOWN: {
        // The press that brought the focus keeps the "autoselall" selection.
        if (!m_bFocused) SetFocus();
        // When autoselall is on and focus has just arrived, this press leaves the whole-text
        // selection alone. m_justFocused is cleared, so the next press places the caret.
        const bool keepSelection = m_bAutoSelAll && m_justFocused;
        m_justFocused = false;
        if (!keepSelection) {
            MoveCaret(IndexAtPoint(event.ptMouse), (event.wKeyState & MK_SHIFT) != 0);
            m_selecting = true;
        }
        return;
    }
    case UIEVENT_DBLCLICK:
        SetSelAll();
        return;
    case UIEVENT_MOUSEMOVE:
        if (m_selecting) MoveCaret(IndexAtPoint(event.ptMouse), true);
        return;
    case UIEVENT_BUTTONUP:
        m_selecting = false;
        return;
    case UIEVENT_CHAR:
        // Control characters and DEL are ignored; chKey is encoded as a single code point.
        if (m_bReadOnly || event.chKey < 0x20 || event.chKey == 0x7F) return;
        ReplaceSelection(EncodeUtf8(event.chKey));
        RestartBlink();
        return;
    case UIEVENT_KEYDOWN: {
        const bool shift = (event.wKeyState & MK_SHIFT) != 0;
        const bool ctrl = (event.wKeyState & MK_CONTROL) != 0;
        switch (event.chKey) {
        case VK_LEFT:
            // Without Shift, an existing selection collapses to its left end rather than moving
            // one more character.
            MoveCaret(!shift && GetSelStart() != GetSelEnd() ? GetSelStart() : PrevChar(m_caret), shift);
            return;
        case VK_RIGHT:
            MoveCaret(!shift && GetSelStart() != GetSelEnd() ? GetSelEnd() : NextChar(m_caret), shift);
            return;
        case VK_HOME:
            MoveCaret(0, shift);
            return;
        case VK_END:
            MoveCaret(static_cast<int>(m_sText.size()), shift);
            return;
        case VK_BACK:
            if (m_bReadOnly) return;
            // With no selection, the anchor moves one character back so that ReplaceSelection
            // removes exactly that character.
            if (GetSelStart() == GetSelEnd()) m_anchor = PrevChar(m_caret);
            ReplaceSelection("");
            RestartBlink();
            return;
        case VK_DELETE:
            if (m_bReadOnly) return;
            // The same as Backspace, but the removed character is the one after the caret.
            if (GetSelStart() == GetSelEnd()) m_anchor = NextChar(m_caret);
            ReplaceSelection("");
            RestartBlink();
            return;
        case VK_RETURN:
            if (m_pManager != nullptr) m_pManager->SendNotify(this, DUI_MSGTYPE_RETURN);
            return;
        default:
            // Ctrl+A selects all. Any other key falls through to the label's handling below.
            if (ctrl && (event.chKey == 'A' || event.chKey == 'a')) {
                SetSelAll();
                return;
            }
            break;
        }
        break;
    }
    default:
        break;
    }
    CLabelUI::DoEvent(event);
}

void CEditUI::PaintText(cairo_t* cr) {
    const CDuiRect rc(TextRect());
    // Fills the whole item rectangle, padding included, not only the text area.
    if (m_dwNativeBkColor != 0) render::FillRect(cr, m_rcItem, m_dwNativeBkColor);
    render::TextLayout& layout = Layout(-1, CurrentTextColor());
    POINT origin = layout.OriginIn(rc);
    // Keep the caret inside the visible part.
    const int caretX = layout.XOfIndex(m_caret);
    const int width = rc.GetWidth();
    // Example: width 100, caret at x 150, scroll 0. Since 150 > 98, scroll becomes 52 and the
    // caret is drawn at 98, two pixels inside the right edge.
    if (caretX - m_scrollX > width - 2) m_scrollX = caretX - width + 2;
    // A caret left of the view scrolls the text back so the caret sits at the left edge.
    if (caretX - m_scrollX < 0) m_scrollX = caretX;
    if (m_scrollX < 0) m_scrollX = 0;
    RECT shifted = rc;
    shifted.left -= m_scrollX;
    // The shifted rectangle is at least as wide as the text, so alignment inside it cannot pull
    // the text back. The origin is then taken from this shifted rectangle.
    shifted.right = std::max(shifted.right, shifted.left + layout.PixelSize().cx);
    origin = layout.OriginIn(shifted);

    cairo_save(cr);
    // Clips to the text rectangle so scrolled-out text does not paint over the padding.
    cairo_rectangle(cr, rc.left, rc.top, rc.GetWidth(), rc.GetHeight());
    cairo_clip(cr);
    if (m_bFocused && GetSelStart() != GetSelEnd()) {
        const int x1 = origin.x + layout.XOfIndex(GetSelStart());
        const int x2 = origin.x + layout.XOfIndex(GetSelEnd());
        const SIZE sz = layout.PixelSize();
        render::FillRect(cr, RECT{x1, origin.y, x2, origin.y + sz.cy}, m_dwSelColor);
    }
    layout.Draw(cr, shifted);
    if (m_bFocused && m_caretOn) {
        const int x = origin.x + caretX;
        const SIZE sz = layout.PixelSize();
        // When the layout reports no height, the caret spans the rectangle minus 4 pixels at the
        // top and the bottom.
        const int h = sz.cy > 0 ? sz.cy : rc.GetHeight() - 8;
        const int y = sz.cy > 0 ? origin.y : rc.top + 4;
        render::FillRect(cr, RECT{x, y, x + 1, y + h}, CurrentTextColor());
    }
    cairo_restore(cr);
}

void CEditUI::SetAttribute(const std::string& name, const std::string& value) {
    // An unparseable maxchar falls back to 255, and a bad selectedcolor keeps the current colour.
    if (name == "readonly") m_bReadOnly = ParseBool(value);
    else if (name == "maxchar") m_maxChar = ParseInt(value, 255);
    else if (name == "autoselall") m_bAutoSelAll = ParseBool(value);
    else if (name == "nativebkcolor") m_dwNativeBkColor = ParseColor(value);
    else if (name == "selectedcolor") m_dwSelColor = ParseColor(value, m_dwSelColor);
    else CLabelUI::SetAttribute(name, value);
}

}  // namespace cvkit
