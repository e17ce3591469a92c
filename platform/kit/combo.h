// CComboUI: a closed box showing the selected item's text, and a list that
// opens over the window on a click (below the box when it fits, otherwise
// above). Items are CListLabelElementUI children carrying text and user data.
// Choosing an item notifies "itemselect".
#pragma once

#include "platform/kit/container.h"
#include "platform/kit/label.h"

namespace cvkit {

class CListLabelElementUI : public CLabelUI {
public:
    CListLabelElementUI();
    std::string GetClass() const override { return "ListLabelElementUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    bool IsSelected() const { return m_bSelected; }
    void SetSelectedFlag(bool selected) { m_bSelected = selected; }
    void SetAttribute(const std::string& name, const std::string& value) override;

private:
    bool m_bSelected = false;
};

class CComboUI : public CContainerUI {
public:
    CComboUI();
    ~CComboUI() override;
    std::string GetClass() const override { return "ComboUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    UINT GetControlFlags() const override { return IsEnabled() ? (UIFLAG_TABSTOP | UIFLAG_SETCURSOR) : 0; }

    // The selected item's text.
    std::string GetText() const override;
    int GetCurSel() const { return m_iCurSel; }
    // Selects an item; with triggerEvent the window gets "itemselect"
    // (wParam = new index, lParam = old index). False when out of range.
    bool SelectItem(int index, bool takeFocus = false, bool triggerEvent = true);
    bool IsDropped() const { return m_bOpen; }
    void OpenList();
    void ClosePopup() override;

    bool AddAt(CControlUI* control, int index) override;
    bool RemoveAt(int index, bool doNotDestroy = false) override;
    void RemoveAll() override;
    void SetPos(RECT rc, bool needInvalidate = true) override;
    CControlUI* HitTest(POINT pt) override;
    bool DoPaint(cairo_t* cr, const RECT& rcPaint, CControlUI* stopControl) override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    void DoEvent(TEventUI& event) override;
    // Selects the item the form marks "selected" (without a notification).
    void DoInit() override;

    RECT GetPopupRect() const override;
    void PaintPopup(cairo_t* cr, const RECT& rcPaint) override;
    void DoPopupEvent(TEventUI& event) override;
    // The index of the list item under pt while open, or -1.
    int ItemAtPoint(POINT pt) const;

private:
    int ItemHeight(int index) const;
    int ListHeight() const;
    void ScrollList(int delta);

    int m_iCurSel = -1;
    bool m_bOpen = false;
    UINT m_uButtonState = 0;
    SIZE m_dropBox{0, 150};
    int m_listScroll = 0;
    int m_hotItem = -1;
    std::string m_sNormalImage, m_sHotImage, m_sPushedImage, m_sDisabledImage;
    RECT m_rcTextPadding{};
    int m_iFont = -1;
    DWORD m_dwTextColor = 0;
    int m_itemFont = -1;
    DWORD m_itemTextColor = 0;
    DWORD m_itemBkColor = 0xFFFFFFFF;
    DWORD m_itemHotBkColor = 0xFFE9F5FF;
    DWORD m_itemSelectedBkColor = 0xFFC1E3FF;
    DWORD m_itemSelectedTextColor = 0;
    DWORD m_listBorderColor = 0xFFC6C7D2;
    RECT m_itemTextPadding{6, 0, 6, 0};
    render::TextLayout m_textLayout;
};

}  // namespace cvkit
