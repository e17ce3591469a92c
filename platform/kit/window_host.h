// The seam between the kit's windows and whatever shows them. A host
// platform (GTK with a display, offscreen without one; platform/host) is
// chosen once at start and creates one IWindowHost per window. The kit
// never knows which platform runs.
#pragma once

#include <cairo.h>

#include <memory>
#include <string>

#include "platform/kit/control.h"
#include "platform/kit/ui_types.h"

namespace cvkit {

// What a host reports to its window; all calls arrive on the UI thread.
class IWindowHostEvents {
public:
    virtual ~IWindowHostEvents() = default;
    // Paint rc (client coordinates) onto cr.
    virtual void OnHostPaint(cairo_t* cr, const RECT& rc) = 0;
    virtual void OnHostMouseMove(POINT pt, UINT keyState) = 0;
    // screen is the pointer in screen coordinates (for a caption drag).
    virtual void OnHostMouseDown(POINT pt, POINT screen, int button, UINT keyState, bool doubleClick,
                                 uint32_t time) = 0;
    virtual void OnHostMouseUp(POINT pt, int button, UINT keyState) = 0;
    virtual void OnHostMouseLeave() = 0;
    virtual void OnHostScroll(POINT pt, bool up) = 0;
    virtual void OnHostKeyDown(uint32_t key, UINT keyState) = 0;
    virtual void OnHostChar(uint32_t codePoint) = 0;
    // The user asked to close the window (window manager, Alt+F4).
    virtual void OnHostCloseRequest() = 0;
};

class IWindowHost {
public:
    virtual ~IWindowHost() = default;
    virtual void SetTitle(const std::string& title) = 0;
    // Position (screen) and size of the client area.
    virtual void Move(int x, int y, int cx, int cy) = 0;
    virtual RECT GetRect() const = 0;
    // SW_HIDE, SW_SHOWNORMAL/SW_SHOW, SW_MINIMIZE, SW_RESTORE.
    virtual void Show(int command, bool activate) = 0;
    virtual bool IsVisible() const = 0;
    virtual bool IsMinimized() const = 0;
    virtual void Invalidate(const RECT& rc) = 0;
    virtual void BeginMoveDrag(int button, POINT screen, uint32_t time) = 0;
    virtual void SetCursor(CursorKind cursor) = 0;
    // Makes the window modal over owner (null: none).
    virtual void SetModalFor(IWindowHost* owner) = 0;
    // Input off while a modal child runs.
    virtual void SetInputEnabled(bool enabled) = 0;
    // The window icon from PNG bytes.
    virtual void SetIcon(const std::string& pngBytes) = 0;
};

class IHostPlatform {
public:
    virtual ~IHostPlatform() = default;
    virtual const char* Name() const = 0;
    virtual std::unique_ptr<IWindowHost> CreateWindowHost(IWindowHostEvents* events, IWindowHost* owner) = 0;
    virtual SIZE GetScreenSize() const = 0;
    // A folder chosen by the user starting at start, or "" when cancelled.
    virtual std::string BrowseForFolder(IWindowHost* owner, const std::string& title, const std::string& start) = 0;
};

// Installs the platform (before the first window). The thread calling it
// becomes the UI thread.
void SetHostPlatform(std::unique_ptr<IHostPlatform> platform);
IHostPlatform* GetHostPlatform();

}  // namespace cvkit
