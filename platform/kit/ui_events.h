// Events the paint manager delivers to controls, and the notifications that
// controls send to the window (click, selectchanged, itemselect, link, ...).
#pragma once

#include <string>

#include "platform/kit/ui_types.h"

namespace cvkit {

class CControlUI;

enum EventType {
    UIEVENT_MOUSEMOVE = 1,
    UIEVENT_MOUSELEAVE,
    UIEVENT_MOUSEENTER,
    UIEVENT_BUTTONDOWN,
    UIEVENT_BUTTONUP,
    UIEVENT_DBLCLICK,
    UIEVENT_SCROLLWHEEL,
    UIEVENT_KEYDOWN,
    UIEVENT_CHAR,
    UIEVENT_SETFOCUS,
    UIEVENT_KILLFOCUS,
    UIEVENT_TIMER,
};

// Modifier bits of TEventUI::wKeyState.
enum : UINT {
    MK_SHIFT = 0x0004,
    MK_CONTROL = 0x0008,
};

struct TEventUI {
    int Type = 0;
    CControlUI* pSender = nullptr;
    uint32_t dwTimestamp = 0;
    POINT ptMouse;
    uint32_t chKey = 0;     // key code (UIEVENT_KEYDOWN) or code point (UIEVENT_CHAR)
    UINT wKeyState = 0;     // MK_ bits
    WPARAM wParam = 0;      // timer id (UIEVENT_TIMER), wheel: 1 = up, 0 = down
    LPARAM lParam = 0;
};

// Notification names.
inline constexpr const char* DUI_MSGTYPE_CLICK = "click";
inline constexpr const char* DUI_MSGTYPE_SELECTCHANGED = "selectchanged";
inline constexpr const char* DUI_MSGTYPE_ITEMSELECT = "itemselect";
inline constexpr const char* DUI_MSGTYPE_LINK = "link";
inline constexpr const char* DUI_MSGTYPE_WINDOWINIT = "windowinit";
inline constexpr const char* DUI_MSGTYPE_SETFOCUS = "setfocus";
inline constexpr const char* DUI_MSGTYPE_KILLFOCUS = "killfocus";
inline constexpr const char* DUI_MSGTYPE_TEXTCHANGED = "textchanged";
inline constexpr const char* DUI_MSGTYPE_RETURN = "return";
inline constexpr const char* DUI_MSGTYPE_DROPDOWN = "dropdown";
inline constexpr const char* DUI_MSGTYPE_TIMER = "timer";

struct TNotifyUI {
    std::string sType;
    CControlUI* pSender = nullptr;
    uint32_t dwTimestamp = 0;
    POINT ptMouse;
    WPARAM wParam = 0;  // "link": index of the link in its text
    LPARAM lParam = 0;
};

class INotifyUI {
public:
    virtual ~INotifyUI() = default;
    virtual void Notify(TNotifyUI& msg) = 0;
};

}  // namespace cvkit
