// Text controls: CLabelUI (one text in a font, colour and alignment),
// CTextUI (multi-line, rich text with links that notify "link" with their
// index) and CRichEditUI (read-only multi-line text; the forms only keep
// licence texts in it).
#pragma once

#include "platform/kit/control.h"
#include "platform/kit/render.h"

namespace cvkit {

class CLabelUI : public CControlUI {
public:
    CLabelUI();
    std::string GetClass() const override { return "LabelUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    UINT GetControlFlags() const override;

    void SetText(const std::string& text) override;
    int GetFont() const { return m_iFont; }
    void SetFont(int id);
    DWORD GetTextColor() const { return m_dwTextColor; }
    void SetTextColor(DWORD c);
    DWORD GetDisabledTextColor() const { return m_dwDisabledTextColor; }
    void SetDisabledTextColor(DWORD c);
    UINT GetTextStyle() const { return m_uTextStyle; }
    void SetTextStyle(UINT style);
    const RECT& GetTextPadding() const { return m_rcTextPadding; }
    void SetTextPadding(RECT rc);
    bool IsShowHtml() const { return m_bShowHtml; }
    void SetShowHtml(bool html = true);
    bool IsAutoCalcWidth() const { return m_bAutoCalcWidth; }

    SIZE EstimateSize(SIZE available) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    void PaintText(cairo_t* cr) override;
    void DoEvent(TEventUI& event) override;
    CursorKind CursorAt(POINT pt) const override;

    // The link index under pt, or -1 (rich text only).
    int LinkAt(POINT pt);
    int LinkCount();
    // The size of the text as laid out in the current width.
    SIZE MeasureText(int width);

protected:
    // The colour text is drawn in for the current state.
    virtual DWORD CurrentTextColor() const;
    RECT TextRect() const;
    render::TextLayout& Layout(int width, DWORD color);

    int m_iFont = -1;
    DWORD m_dwTextColor = 0;
    DWORD m_dwDisabledTextColor = 0;
    UINT m_uTextStyle = DT_VCENTER | DT_SINGLELINE;
    RECT m_rcTextPadding{};
    bool m_bShowHtml = false;
    bool m_bAutoCalcWidth = false;
    int m_hoverLink = -1;
    int m_pressedLink = -1;
    render::TextLayout m_layout;
};

class CTextUI : public CLabelUI {
public:
    CTextUI();
    std::string GetClass() const override { return "TextUI"; }
    CControlUI* GetInterface(const std::string& name) override;
};

class CRichEditUI : public CLabelUI {
public:
    CRichEditUI();
    std::string GetClass() const override { return "RichEditUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    bool IsReadOnly() const { return m_bReadOnly; }

private:
    bool m_bReadOnly = true;
};

}  // namespace cvkit
