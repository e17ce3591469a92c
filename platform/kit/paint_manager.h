// CPaintManagerUI: one per window. It owns the window's control tree, its
// fonts and style lists, routes mouse and key input to controls, sends
// notifications to the window, runs control timers on the GLib main loop
// and paints the tree with cairo. Its static side holds what the whole
// process shares: where skin files come from, the picture cache, shared fonts
// and the message loop.
#pragma once

#include <cairo.h>
#include <pango/pango.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/kit/control.h"

namespace cvkit {

class CWindowWnd;

struct TFontInfo {
    std::string face;
    int size = 12;  // pixels (the em height)
    bool bold = false;
    bool underline = false;
    bool italic = false;
    PangoFontDescription* desc = nullptr;  // owned
};

struct TImageInfo {
    cairo_surface_t* surface = nullptr;  // owned by the cache
    int width = 0;
    int height = 0;
};

class CPaintManagerUI {
public:
    CPaintManagerUI();
    ~CPaintManagerUI();
    CPaintManagerUI(const CPaintManagerUI&) = delete;
    CPaintManagerUI& operator=(const CPaintManagerUI&) = delete;

    // --- process-wide ---------------------------------------------------
    // Skin files come from this folder when set (the render tool), otherwise
    // from the process's skin archive. Paths may use "\\" or "/".
    static void SetResourcePath(const std::string& folder);
    static const std::string& GetResourcePath();
    // A skin file; an absolute path of an existing file on disk is read from
    // disk (downloaded banners).
    static bool ReadResourceFile(const std::string& name, std::string& out);
    // A picture from the cache, loaded on first use (PNG, JPEG, BMP); mask is
    // a colour made transparent (0: none). Null when it cannot be loaded; a
    // failed load is not remembered, so a later call tries again.
    static const TImageInfo* GetImage(const std::string& path, DWORD mask = 0);
    static void AddSharedFont(int id, const std::string& face, int size, bool bold, bool underline, bool italic);
    // Frees the cached pictures and shared fonts.
    static void Term();
    // Runs the main loop until PostQuitMessage.
    static void MessageLoop();
    // The Pango face list for a font face of the forms.
    static std::string MapFontFace(const std::string& face);

    // --- the window -----------------------------------------------------
    void Init(CWindowWnd* window);
    CWindowWnd* GetPaintWindow() const { return m_window; }
    // Takes ownership of the tree.
    bool AttachDialog(CControlUI* root);
    CControlUI* GetRoot() const { return m_root.get(); }
    CControlUI* FindControl(const std::string& name) const;
    CControlUI* FindControl(POINT pt) const;
    // A named control inside any tree (a language file built on its own).
    static CControlUI* FindSubControlByName(CControlUI* root, const std::string& name);
    // Called by controls before they are destroyed.
    void ReapObjects(CControlUI* control);

    SIZE GetInitSize() const { return m_initSize; }
    void SetInitSize(int cx, int cy) { m_initSize = {cx, cy}; }
    SIZE GetClientSize() const;
    const RECT& GetCaptionRect() const { return m_rcCaption; }
    void SetCaptionRect(const RECT& rc) { m_rcCaption = rc; }
    const RECT& GetSizeBox() const { return m_rcSizeBox; }
    void SetSizeBox(const RECT& rc) { m_rcSizeBox = rc; }
    SIZE GetRoundCorner() const { return m_roundCorner; }
    void SetRoundCorner(SIZE sz) { m_roundCorner = sz; }
    bool IsShowShadow() const { return m_showShadow; }
    int GetShadowSize() const { return m_shadowSize; }
    bool IsBackgroundTransparent() const { return m_bkTrans; }
    // Window attributes of the form's root element.
    void SetWindowAttribute(const std::string& name, const std::string& value);
    // Display scale in percent (always 100: the kit draws at one scale).
    int GetDPIScale() const { return 100; }

    // Fonts: the window's own first, then the shared ones.
    void AddFont(int id, const std::string& face, int size, bool bold, bool underline, bool italic, bool shared);
    const TFontInfo* GetFont(int id) const;  // the default font for an unknown id
    const TFontInfo* GetDefaultFont() const;
    // The id of a font with exactly these properties, or -1.
    int GetFontIndex(const std::string& face, int size, bool bold, bool underline, bool italic) const;

    DWORD GetDefaultFontColor() const { return m_defaultFontColor; }
    void SetDefaultFontColor(DWORD c) { m_defaultFontColor = c; }
    DWORD GetDefaultDisabledColor() const { return m_defaultDisabledColor; }
    void SetDefaultDisabledColor(DWORD c) { m_defaultDisabledColor = c; }
    DWORD GetDefaultLinkFontColor() const { return m_linkFontColor; }
    DWORD GetDefaultLinkHoverFontColor() const { return m_linkHoverFontColor; }

    // Style lists of <Default name=".." value=".."/>.
    void AddDefaultAttributeList(const std::string& name, const std::string& list, bool shared);
    std::string GetDefaultAttributeList(const std::string& name) const;

    // Control timers on the GLib main loop; the control gets UIEVENT_TIMER
    // with wParam = id. Setting a running timer again restarts it.
    bool SetTimer(CControlUI* control, UINT id, UINT elapseMs);
    bool KillTimer(CControlUI* control, UINT id);
    void KillTimer(CControlUI* control);
    bool HasTimer(CControlUI* control, UINT id) const;
    // Stops every control timer (the window is being destroyed).
    void KillAllTimers();

    // Notifications to the window (and any other listener).
    void AddNotifier(INotifyUI* notifier);
    void RemoveNotifier(INotifyUI* notifier);
    void SendNotify(CControlUI* control, const std::string& type, WPARAM wParam = 0, LPARAM lParam = 0);
    void SendNotify(TNotifyUI& msg);

    // Painting.
    void Invalidate(const RECT& rc);
    void Invalidate();
    void Paint(cairo_t* cr, const RECT& rcPaint);
    // Lays out whatever needs it (done before every paint as well).
    void UpdateLayout();

    // Focus, hover and capture.
    CControlUI* GetFocus() const { return m_focus; }
    void SetFocus(CControlUI* control);
    CControlUI* GetHover() const { return m_hover; }
    // A control that draws and takes input above the tree (a combo's list).
    void SetPopup(CControlUI* control);
    CControlUI* GetPopup() const { return m_popup; }

    // Input from the window's host, in client coordinates. OnMouseDown
    // returns true when the press is on the caption area (the window is
    // then dragged).
    void OnMouseMove(POINT pt, UINT keyState);
    bool OnMouseDown(POINT pt, UINT keyState, bool doubleClick);
    void OnMouseUp(POINT pt, UINT keyState);
    void OnMouseLeave();
    void OnScroll(POINT pt, bool up);
    void OnKeyDown(uint32_t key, UINT keyState);
    void OnChar(uint32_t codePoint);
    // Whether input is accepted (false while a modal child is open).
    void SetInputEnabled(bool enabled) { m_inputEnabled = enabled; }
    bool IsInputEnabled() const { return m_inputEnabled; }
    CursorKind CursorAt(POINT pt) const;

private:
    struct TimerEntry;
    friend struct TimerEntry;
    static int OnTimerSource(void* data);
    void FireTimer(TimerEntry* entry);
    bool IsInCaption(POINT pt, CControlUI* hit) const;

    CWindowWnd* m_window = nullptr;
    std::unique_ptr<CControlUI> m_root;
    SIZE m_initSize{};
    RECT m_rcCaption{};
    RECT m_rcSizeBox{};
    SIZE m_roundCorner{};
    bool m_showShadow = false;
    int m_shadowSize = 0;
    bool m_bkTrans = false;
    bool m_inputEnabled = true;
    DWORD m_defaultFontColor = 0xFF000000;
    DWORD m_defaultDisabledColor = 0xFFA7A6AA;
    DWORD m_linkFontColor = 0xFF0000FF;
    DWORD m_linkHoverFontColor = 0xFFD3215F;
    std::map<int, TFontInfo> m_fonts;
    std::map<std::string, std::string> m_defaultAttrs;
    std::vector<INotifyUI*> m_notifiers;
    std::vector<std::unique_ptr<TimerEntry>> m_timers;
    CControlUI* m_focus = nullptr;
    CControlUI* m_hover = nullptr;
    CControlUI* m_capture = nullptr;
    CControlUI* m_popup = nullptr;
};

}  // namespace cvkit
