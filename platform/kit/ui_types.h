// Basic types of the UI kit: rectangles, points, sizes, colours, window
// handles and the window-message numbers the installer's windows exchange.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace cvkit {

using UINT = unsigned int;
using DWORD = uint32_t;
using WPARAM = uintptr_t;
using LPARAM = intptr_t;
using LRESULT = intptr_t;

// A window handle: an opaque number that is never reused inside a process, so
// a thread may post to a window that has gone away (the message is dropped).
struct HWND__;
using HWND = HWND__*;

struct POINT {
    int x = 0;
    int y = 0;
};

struct SIZE {
    int cx = 0;
    int cy = 0;
};

struct RECT {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

class CDuiRect : public RECT {
public:
    CDuiRect() = default;
    CDuiRect(const RECT& rc) : RECT(rc) {}
    CDuiRect(int l, int t, int r, int b) : RECT{l, t, r, b} {}

    int GetWidth() const { return right - left; }
    int GetHeight() const { return bottom - top; }
    bool IsEmpty() const { return right <= left || bottom <= top; }
    bool Contains(POINT pt) const { return pt.x >= left && pt.x < right && pt.y >= top && pt.y < bottom; }
    void Offset(int dx, int dy) { left += dx; right += dx; top += dy; bottom += dy; }
    void Deflate(const RECT& by) { left += by.left; top += by.top; right -= by.right; bottom -= by.bottom; }
    // Intersection; empty (all zero) when they do not meet.
    bool Intersect(const RECT& a, const RECT& b);
    void Union(const RECT& other);
};

bool operator==(const RECT& a, const RECT& b);

// Window messages. Numbers follow the desktop convention so that the
// installer's own messages (WM_USER and above) keep their values.
enum : UINT {
    WM_CREATE = 0x0001,
    WM_DESTROY = 0x0002,
    WM_CLOSE = 0x0010,
    WM_QUIT = 0x0012,
    WM_SYSCOMMAND = 0x0112,
    WM_TIMER = 0x0113,
    WM_USER = 0x0400,
};
enum : WPARAM {
    SC_MINIMIZE = 0xF020,
    SC_RESTORE = 0xF120,
};
enum : int {
    SW_HIDE = 0,
    SW_SHOWNORMAL = 1,
    SW_SHOW = 5,
    SW_MINIMIZE = 6,
    SW_RESTORE = 9,
};
enum : UINT {
    IDOK = 1,
    IDCANCEL = 2,
};

// Keys the kit understands (virtual-key numbers).
enum : uint32_t {
    VK_BACK = 0x08,
    VK_TAB = 0x09,
    VK_RETURN = 0x0D,
    VK_ESCAPE = 0x1B,
    VK_END = 0x23,
    VK_HOME = 0x24,
    VK_LEFT = 0x25,
    VK_UP = 0x26,
    VK_RIGHT = 0x27,
    VK_DOWN = 0x28,
    VK_DELETE = 0x2E,
};

// Text style flags of labels ("align", "valign", "wordbreak", "endellipsis").
enum : UINT {
    DT_LEFT = 0x0000,
    DT_CENTER = 0x0001,
    DT_RIGHT = 0x0002,
    DT_TOP = 0x0000,
    DT_VCENTER = 0x0004,
    DT_BOTTOM = 0x0008,
    DT_WORDBREAK = 0x0010,
    DT_SINGLELINE = 0x0020,
    DT_END_ELLIPSIS = 0x8000,
    DT_RTLREADING = 0x20000,
};

// Attribute value parsers. Each accepts what the forms write and falls back
// to the given default on malformed input.
// "#AARRGGBB" or "#RRGGBB" (opaque), also "0x..." and without "#".
DWORD ParseColor(const std::string& value, DWORD fallback = 0);
bool ParseBool(const std::string& value);
int ParseInt(const std::string& value, int fallback = 0);
// "l,t,r,b" with missing trailing numbers taken as 0.
RECT ParseRect(const std::string& value);
// "cx,cy"; a single number gives cx = cy.
SIZE ParseSize(const std::string& value);
std::vector<std::string> SplitString(const std::string& text, char sep);
bool EqualsNoCase(const std::string& a, const std::string& b);
std::string ToLower(std::string text);

}  // namespace cvkit
