// CEditUI: one line of editable text with a caret, selection, typing,
// Backspace/Delete, arrows, Home/End and select-all (Ctrl+A, and on focus
// with "autoselall"). Notifies "textchanged" and "return".
#pragma once

#include "platform/kit/label.h"

namespace cvkit {

class CEditUI : public CLabelUI {
public:
    CEditUI();
    ~CEditUI() override;
    std::string GetClass() const override { return "EditUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    UINT GetControlFlags() const override { return IsEnabled() ? (UIFLAG_TABSTOP | UIFLAG_SETCURSOR) : 0; }

    void SetText(const std::string& text) override;
    bool IsReadOnly() const { return m_bReadOnly; }
    void SetReadOnly(bool readOnly) { m_bReadOnly = readOnly; }
    int GetMaxChar() const { return m_maxChar; }
    void SetMaxChar(int count) { m_maxChar = count; }
    // Selection as byte offsets into the text (start <= end).
    void SetSel(int start, int end);
    void SetSelAll();
    int GetSelStart() const;
    int GetSelEnd() const;
    std::string GetSelText() const;
    int GetCaret() const { return m_caret; }

    void SetAttribute(const std::string& name, const std::string& value) override;
    void DoEvent(TEventUI& event) override;
    void PaintText(cairo_t* cr) override;
    CursorKind CursorAt(POINT) const override { return CursorKind::IBeam; }

private:
    void ReplaceSelection(const std::string& with);
    void MoveCaret(int to, bool extend);
    int PrevChar(int index) const;
    int NextChar(int index) const;
    int IndexAtPoint(POINT pt);
    void RestartBlink();

    bool m_bReadOnly = false;
    bool m_bAutoSelAll = false;
    int m_maxChar = 255;
    int m_caret = 0;
    int m_anchor = 0;
    bool m_caretOn = false;
    bool m_selecting = false;
    bool m_justFocused = false;  // focus arrived and no press has used it yet
    int m_scrollX = 0;
    DWORD m_dwNativeBkColor = 0;
    DWORD m_dwSelColor = 0xFFBBDDFF;
};

}  // namespace cvkit
