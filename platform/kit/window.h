// Windows of the kit. CWindowWnd is a native window (through the host) that
// receives messages; WindowImplBase builds its content from a skin form,
// owns its paint manager and turns notifications into OnClick and friends.
// The free functions stand in for the desktop message API: PostMessage is
// safe from any thread, everything else belongs to the UI thread.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/kit/dialog_builder.h"
#include "platform/kit/paint_manager.h"
#include "platform/kit/window_host.h"

namespace cvkit {

// Window styles that the kit honours.
enum : DWORD {
    WS_VISIBLE = 0x10000000,
};

class CWindowWnd : public IWindowHostEvents {
public:
    CWindowWnd();
    ~CWindowWnd() override;
    CWindowWnd(const CWindowWnd&) = delete;
    CWindowWnd& operator=(const CWindowWnd&) = delete;

    HWND GetHWND() const { return m_hWnd; }
    operator HWND() const { return m_hWnd; }
    // The window object of a handle, or null when it is gone (UI thread).
    static CWindowWnd* FromHandle(HWND hwnd);

    // Creates the native window (and, for WindowImplBase, its content).
    // The size given is the creation size; a form's "size" replaces it.
    HWND Create(HWND parent, const std::string& name, DWORD style, DWORD exStyle, int x, int y, int cx, int cy,
                void* menu = nullptr);
    void ShowWindow(bool show = true, bool takeFocus = true);
    // Disables the owner, runs a nested main loop until this window is
    // destroyed and returns the code given to Close. The object may delete
    // itself meanwhile (OnFinalMessage); the result is kept apart.
    UINT ShowModal();
    // Posts WM_CLOSE with the code; the window is destroyed when it handles it.
    void Close(UINT ret = IDOK);
    void CenterWindow();
    void ResizeClient(int cx = -1, int cy = -1);
    void MoveWindow(int x, int y, int cx, int cy);
    RECT GetWindowRect() const;
    SIZE GetClientSize() const;
    HWND GetParentHWND() const { return m_hWndParent; }
    IWindowHost* GetHost() const { return m_host.get(); }
    bool IsWindowVisible() const;
    bool IsMinimized() const;
    void SetIcon(const std::string& pngBytes);

    LRESULT SendMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    void PostMessage(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    // Destroys the native window now: WM_DESTROY, then OnFinalMessage.
    void DestroyWindow();

    virtual std::string GetWindowClassName() const = 0;
    virtual LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam);
    virtual void OnFinalMessage(HWND hwnd);
    virtual CPaintManagerUI* GetPaintManager() { return nullptr; }

    // IWindowHostEvents.
    void OnHostPaint(cairo_t* cr, const RECT& rc) override;
    void OnHostMouseMove(POINT pt, UINT keyState) override;
    void OnHostMouseDown(POINT pt, POINT screen, int button, UINT keyState, bool doubleClick, uint32_t time) override;
    void OnHostMouseUp(POINT pt, int button, UINT keyState) override;
    void OnHostMouseLeave() override;
    void OnHostScroll(POINT pt, bool up) override;
    void OnHostKeyDown(uint32_t key, UINT keyState) override;
    void OnHostChar(uint32_t codePoint) override;
    void OnHostCloseRequest() override;

    // Input on or off (owner of a running modal window).
    void EnableInput(bool enabled);

private:
    friend struct WindowRegistry;
    struct ModalState;
    void UpdateCursor(POINT pt);

    HWND m_hWnd = nullptr;
    HWND m_hWndParent = nullptr;
    std::unique_ptr<IWindowHost> m_host;
    std::shared_ptr<ModalState> m_modal;
    UINT m_closeCode = 0;
    bool m_destroying = false;
    CursorKind m_cursor = CursorKind::Arrow;
};

class WindowImplBase : public CWindowWnd, public INotifyUI, public IDialogBuilderCallback {
public:
    WindowImplBase();
    ~WindowImplBase() override;

    virtual std::string GetSkinFile() = 0;
    // Called once the form is loaded and attached.
    virtual void InitWindow() {}
    // "click" notifications (by default "closebtn" closes and "minbtn"
    // minimises).
    virtual void OnClick(TNotifyUI& msg);
    // Routes "click" to OnClick; override to route more.
    void Notify(TNotifyUI& msg) override;
    CControlUI* CreateControl(const std::string& element) override;

    LRESULT HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) override;
    virtual LRESULT HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnCreate(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnClose(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    virtual LRESULT OnDestroy(UINT msg, WPARAM wParam, LPARAM lParam, bool& handled);
    CPaintManagerUI* GetPaintManager() override { return &m_PaintManager; }

protected:
    CPaintManagerUI m_PaintManager;
};

// --- the message API --------------------------------------------------------

// Queues a message for the window; safe from any thread. A message for a
// window that is gone when it is delivered is dropped.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Delivers at once (UI thread). 0 when the window is gone.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
// Window timers: WM_TIMER with wParam = id every elapse ms. Setting a
// running timer again restarts it. False when the window is gone.
bool SetTimer(HWND hwnd, UINT id, UINT elapseMs);
bool KillTimer(HWND hwnd, UINT id);
bool IsWindow(HWND hwnd);
bool ShowWindow(HWND hwnd, int command);
bool MoveWindow(HWND hwnd, int x, int y, int cx, int cy, bool repaint = true);
// Ends MessageLoop (and any modal loop running inside it).
void PostQuitMessage(int code);
bool IsQuitPosted();
// Screen size from the host platform.
SIZE GetScreenSize();
// A folder chosen in the platform's folder dialog, or "" when cancelled.
std::string BrowseForFolder(HWND owner, const std::string& title, const std::string& start = "");
bool IsUiThread();
// Runs fn on the UI thread and waits for it (runs at once on the UI thread).
void RunOnUiThread(const std::function<void()>& fn);

}  // namespace cvkit
