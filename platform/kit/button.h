// CButtonUI (a label that notifies "click", with pictures and colours per
// state: normal, hot, pushed, disabled), COptionUI (a button with a selected
// state; options of one group keep exactly one selected and notify
// "selectchanged") and CCheckBoxUI.
#pragma once

#include "platform/kit/label.h"

namespace cvkit {

enum : UINT {
    UISTATE_HOT = 0x01,
    UISTATE_PUSHED = 0x02,
    UISTATE_CAPTURED = 0x04,
};

class CButtonUI : public CLabelUI {
public:
    CButtonUI();
    std::string GetClass() const override { return "ButtonUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    UINT GetControlFlags() const override { return IsEnabled() ? (UIFLAG_TABSTOP | UIFLAG_SETCURSOR) : 0; }

    // Sends "click" when visible and enabled.
    bool Activate() override;
    void SetEnabled(bool enabled = true) override;
    UINT GetButtonState() const { return m_uButtonState; }

    void SetNormalImage(const std::string& image) { m_sNormalImage = image; Invalidate(); }
    void SetHotImage(const std::string& image) { m_sHotImage = image; Invalidate(); }
    void SetPushedImage(const std::string& image) { m_sPushedImage = image; Invalidate(); }
    void SetDisabledImage(const std::string& image) { m_sDisabledImage = image; Invalidate(); }

    void SetAttribute(const std::string& name, const std::string& value) override;
    void DoEvent(TEventUI& event) override;
    void PaintBkColor(cairo_t* cr) override;
    void PaintStatusImage(cairo_t* cr) override;

protected:
    DWORD CurrentTextColor() const override;

    UINT m_uButtonState = 0;
    std::string m_sNormalImage, m_sHotImage, m_sPushedImage, m_sDisabledImage, m_sFocusedImage;
    DWORD m_dwHotBkColor = 0, m_dwPushedBkColor = 0, m_dwDisabledBkColor = 0;
    DWORD m_dwHotTextColor = 0, m_dwPushedTextColor = 0;
};

class COptionUI : public CButtonUI {
public:
    std::string GetClass() const override { return "OptionUI"; }
    CControlUI* GetInterface(const std::string& name) override;

    const std::string& GetGroup() const { return m_sGroupName; }
    void SetGroup(const std::string& group) { m_sGroupName = group; }
    bool IsSelected() const { return m_bSelected; }
    // Changes the state; with triggerEvent the window gets "selectchanged".
    // Selecting an option of a group deselects the others of that group.
    virtual void Selected(bool selected, bool triggerEvent = true);

    bool Activate() override;
    void SetAttribute(const std::string& name, const std::string& value) override;
    void PaintBkColor(cairo_t* cr) override;
    void PaintStatusImage(cairo_t* cr) override;
    void DoInit() override;

protected:
    DWORD CurrentTextColor() const override;
    DWORD SelectedBkColor() const { return m_dwSelectedBkColor; }

    bool m_bSelected = false;
    std::string m_sGroupName;
    std::string m_sSelectedImage, m_sSelectedHotImage;
    DWORD m_dwSelectedBkColor = 0;
    DWORD m_dwSelectedTextColor = 0;
};

class CCheckBoxUI : public COptionUI {
public:
    std::string GetClass() const override { return "CheckBoxUI"; }
    CControlUI* GetInterface(const std::string& name) override;
    bool GetCheck() const { return IsSelected(); }
    void SetCheck(bool check, bool triggerEvent = true) { Selected(check, triggerEvent); }
};

}  // namespace cvkit
