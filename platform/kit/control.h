// CControlUI: the base of every control. It holds the attributes every
// element of a form may carry (name, size, padding, colours, images, border,
// visibility), lays itself out in the rectangle its parent gives it, paints
// itself with cairo and receives events from the paint manager.
#pragma once

#include <cairo.h>

#include <functional>
#include <map>
#include <string>

#include "platform/kit/ui_events.h"
#include "platform/kit/ui_types.h"

namespace cvkit {

class CPaintManagerUI;

// GetControlFlags bits: controls that take the mouse as a press target (and
// therefore are not part of a window's caption drag area).
enum : UINT {
    UIFLAG_TABSTOP = 0x01,
    UIFLAG_SETCURSOR = 0x02,
};

enum class CursorKind { Arrow, Hand, IBeam };

class CControlUI {
public:
    CControlUI();
    virtual ~CControlUI();
    CControlUI(const CControlUI&) = delete;
    CControlUI& operator=(const CControlUI&) = delete;

    virtual std::string GetClass() const { return "ControlUI"; }
    // The control when it has the named interface, otherwise nothing.
    virtual CControlUI* GetInterface(const std::string& name);
    virtual UINT GetControlFlags() const { return 0; }

    const std::string& GetName() const { return m_sName; }
    void SetName(const std::string& name) { m_sName = name; }
    virtual std::string GetText() const { return m_sText; }
    virtual void SetText(const std::string& text);
    const std::string& GetToolTip() const { return m_sToolTip; }
    void SetToolTip(const std::string& tip) { m_sToolTip = tip; }
    const std::string& GetUserData() const { return m_sUserData; }
    void SetUserData(const std::string& data) { m_sUserData = data; }
    uintptr_t GetTag() const { return m_tag; }
    void SetTag(uintptr_t tag) { m_tag = tag; }

    // Tree.
    CPaintManagerUI* GetManager() const { return m_pManager; }
    CControlUI* GetParent() const { return m_pParent; }
    // Attaches the control (and its children) to a manager and a parent. A
    // control attached with no parent (a timer owner) never paints.
    virtual void SetManager(CPaintManagerUI* manager, CControlUI* parent, bool init = true);
    // Visits this control and, for containers, every descendant.
    virtual void ForEach(const std::function<void(CControlUI*)>& visit);
    // The deepest visible control under the point that takes the mouse.
    virtual CControlUI* HitTest(POINT pt);
    // Called once when the control joins a manager.
    virtual void DoInit() {}

    // Position and size.
    const RECT& GetPos() const { return m_rcItem; }
    virtual void SetPos(RECT rc, bool needInvalidate = true);
    int GetWidth() const { return m_rcItem.right - m_rcItem.left; }
    int GetHeight() const { return m_rcItem.bottom - m_rcItem.top; }
    int GetFixedWidth() const { return m_cxyFixed.cx; }
    void SetFixedWidth(int cx);
    int GetFixedHeight() const { return m_cxyFixed.cy; }
    void SetFixedHeight(int cy);
    int GetMinWidth() const { return m_cxyMin.cx; }
    void SetMinWidth(int cx);
    int GetMinHeight() const { return m_cxyMin.cy; }
    int GetMaxWidth() const { return m_cxyMax.cx; }
    int GetMaxHeight() const { return m_cxyMax.cy; }
    const RECT& GetPadding() const { return m_rcPadding; }
    void SetPadding(RECT rc);
    bool IsFloat() const { return m_bFloat; }
    void SetFloat(bool f);
    const RECT& GetFloatPos() const { return m_rcFloatPos; }
    // The size the control wants inside the available space; 0 in a
    // dimension means "stretch".
    virtual SIZE EstimateSize(SIZE available);

    // State.
    virtual bool IsVisible() const { return m_bVisible && m_bInternVisible; }
    virtual void SetVisible(bool visible = true);
    virtual void SetInternVisible(bool visible = true);
    virtual bool IsEnabled() const { return m_bEnabled; }
    virtual void SetEnabled(bool enabled = true);
    bool IsMouseEnabled() const { return m_bMouseEnabled; }
    void SetMouseEnabled(bool enabled) { m_bMouseEnabled = enabled; }
    bool IsFocused() const { return m_bFocused; }
    virtual void SetFocus();
    void SetFocusedFlag(bool focused) { m_bFocused = focused; }
    CursorKind GetCursor() const { return m_cursor; }
    // The pointer shape over pt (a link inside a text shows the hand).
    virtual CursorKind CursorAt(POINT) const { return m_cursor; }
    virtual bool Activate();

    // Look.
    DWORD GetBkColor() const { return m_dwBkColor; }
    void SetBkColor(DWORD c);
    DWORD GetBorderColor() const { return m_dwBorderColor; }
    void SetBorderColor(DWORD c);
    int GetBorderSize() const { return m_nBorderSize; }
    void SetBorderSize(int size);
    SIZE GetBorderRound() const { return m_cxyBorderRound; }
    void SetBorderRound(SIZE sz);
    SIZE GetColorRound() const { return m_cxyColorRound; }
    const std::string& GetBkImage() const { return m_sBkImage; }
    void SetBkImage(const std::string& image);
    const std::string& GetForeImage() const { return m_sForeImage; }
    void SetForeImage(const std::string& image);

    // Attributes by name, as the forms write them.
    virtual void SetAttribute(const std::string& name, const std::string& value);
    // "name1=\"v1\" name2=\"v2\"" (style lists of the forms' Default elements).
    void ApplyAttributeList(const std::string& list);

    // Painting. rcPaint is the part of the window being repainted. Returns
    // false to stop painting (when stopControl was reached).
    virtual bool DoPaint(cairo_t* cr, const RECT& rcPaint, CControlUI* stopControl);
    virtual void PaintBkColor(cairo_t* cr);
    virtual void PaintBkImage(cairo_t* cr);
    virtual void PaintStatusImage(cairo_t* cr);
    virtual void PaintForeColor(cairo_t* cr);
    virtual void PaintForeImage(cairo_t* cr);
    virtual void PaintText(cairo_t* cr);
    virtual void PaintBorder(cairo_t* cr);
    // Draws an image description ("file='..' source='..' corner='..'" or a
    // plain path) inside the control; modify adds or overrides keys
    // ("dest='l,t,r,b'" is relative to the control). False when the picture
    // cannot be loaded.
    bool DrawImage(cairo_t* cr, const std::string& image, const std::string& modify = "");

    void Invalidate();
    bool IsUpdateNeeded() const { return m_bUpdateNeeded; }
    void ClearUpdateNeeded() { m_bUpdateNeeded = false; }
    // The layout of this control must be computed again.
    void NeedUpdate();
    void NeedParentUpdate();

    // A pop-up shown over the window while open (a combo's list): its
    // rectangle, painting and input while the manager routes input to it.
    virtual RECT GetPopupRect() const { return RECT{}; }
    virtual void PaintPopup(cairo_t*, const RECT&) {}
    virtual void DoPopupEvent(TEventUI&) {}
    virtual void ClosePopup() {}

    // Events from the paint manager.
    void Event(TEventUI& event);
    virtual void DoEvent(TEventUI& event);

protected:
    void PaintRect(cairo_t* cr);
    RECT m_rcPaint{};  // the part being painted in the current DoPaint

    CPaintManagerUI* m_pManager = nullptr;
    CControlUI* m_pParent = nullptr;
    std::string m_sName;
    std::string m_sText;
    std::string m_sToolTip;
    std::string m_sUserData;
    uintptr_t m_tag = 0;
    bool m_bVisible = true;
    bool m_bInternVisible = true;
    bool m_bEnabled = true;
    bool m_bMouseEnabled = true;
    bool m_bFocused = false;
    bool m_bFloat = false;
    bool m_bUpdateNeeded = true;
    CursorKind m_cursor = CursorKind::Arrow;
    RECT m_rcItem{};
    RECT m_rcPadding{};
    RECT m_rcFloatPos{};
    SIZE m_cxyFixed{};
    SIZE m_cxyMin{};
    SIZE m_cxyMax{9999, 9999};
    DWORD m_dwBkColor = 0;
    DWORD m_dwForeColor = 0;
    DWORD m_dwBorderColor = 0;
    DWORD m_dwFocusBorderColor = 0;
    int m_nBorderSize = 0;
    SIZE m_cxyBorderRound{};
    SIZE m_cxyColorRound{};
    std::string m_sBkImage;
    std::string m_sForeImage;
};

}  // namespace cvkit
