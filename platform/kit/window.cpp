/*
 * Implements the kit's window layer on a GLib main loop. A registry maps handle numbers to live
 * CWindowWnd objects, and a single posted-message queue and per-window timers deliver their
 * messages back through SendMessage. Nested GMainLoops back MessageLoop and ShowModal. PostMessage
 * queues a message that an idle source drains on the UI thread, while SendMessage calls the
 * window's HandleMessage at once. CWindowWnd passes host input to its paint manager, and
 * DestroyWindow unregisters the handle, kills its timers and ends a waiting modal loop;
 * WindowImplBase turns WM_CREATE into form loading and click notifications into OnClick.
 */
#include "platform/kit/window.h"

#include <glib.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

#include "platform/os/debug_output.h"

namespace cvkit {

// ----------------------------------------------------------- host platform

namespace {

// A function-local static, so the slot exists on first use whatever the static initialisation
// order; SetHostPlatform replaces its content.
std::unique_ptr<IHostPlatform>& PlatformSlot() {
    static std::unique_ptr<IHostPlatform> platform;
    return platform;
}

// Holds the thread that first calls this until SetHostPlatform overwrites it with its own caller.
std::atomic<std::thread::id>& UiThreadId() {
    static std::atomic<std::thread::id> id{std::this_thread::get_id()};
    return id;
}

}  // namespace

void SetHostPlatform(std::unique_ptr<IHostPlatform> platform) {
    UiThreadId() = std::this_thread::get_id();
    // Reassigning the slot destroys any platform installed before.
    PlatformSlot() = std::move(platform);
}

IHostPlatform* GetHostPlatform() { return PlatformSlot().get(); }

bool IsUiThread() { return std::this_thread::get_id() == UiThreadId().load(); }

// ---------------------------------------------------------------- registry

// Live windows by handle number. Handles are never reused, so a message
// posted to a window that has gone finds nothing and is dropped.
struct WindowRegistry {
    std::mutex lock;  // guards windows and next
    std::map<uintptr_t, CWindowWnd*> windows;
    // Handles start at 0x1000 and only grow, so a stale handle never resolves to a newer window
    // and null is never issued.
    uintptr_t next = 0x1000;

    static WindowRegistry& Get() {
        static WindowRegistry registry;
        return registry;
    }
    // The handle is the map key cast to a pointer.
    HWND Add(CWindowWnd* wnd) {
        std::lock_guard<std::mutex> g(lock);
        const uintptr_t id = next++;
        windows[id] = wnd;
        return reinterpret_cast<HWND>(id);
    }
    void Remove(HWND hwnd) {
        std::lock_guard<std::mutex> g(lock);
        windows.erase(reinterpret_cast<uintptr_t>(hwnd));
    }
    // The lock guards only the map; the returned pointer is used after it is released and stays
    // valid only until the window is removed.
    CWindowWnd* Find(HWND hwnd) {
        std::lock_guard<std::mutex> g(lock);
        auto it = windows.find(reinterpret_cast<uintptr_t>(hwnd));
        return it == windows.end() ? nullptr : it->second;
    }
    bool Exists(HWND hwnd) { return Find(hwnd) != nullptr; }
};

// ----------------------------------------------------------- posted queue

namespace {

struct Posted {
    HWND hwnd = nullptr;
    UINT msg = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    // When set, Drain calls it and ignores the window fields.
    std::function<void()> call;  // set for RunOnUiThread
};

// One FIFO for every posted message; a single idle source drains it on the
// UI thread, so messages arrive in the order they were posted.
struct PostQueue {
    std::mutex lock;  // guards items and scheduled
    std::deque<Posted> items;
    // True while an idle source is pending, so a burst of posts schedules just one drain.
    bool scheduled = false;

    static PostQueue& Get() {
        static PostQueue queue;
        return queue;
    }
    void Push(Posted p) {
        bool schedule = false;
        {
            std::lock_guard<std::mutex> g(lock);
            items.push_back(std::move(p));
            if (!scheduled) {
                scheduled = true;
                schedule = true;
            }
        }
        // The source is added outside the lock; the default main context runs Drain on the thread
        // running its loop.
        if (schedule) g_idle_add_full(G_PRIORITY_DEFAULT, &PostQueue::Drain, nullptr, nullptr);
    }
    static gboolean Drain(gpointer) {
        PostQueue& q = Get();
        // Deliver only what is queued now; messages posted by handlers wait for the next round.
        std::deque<Posted> batch;
        {
            std::lock_guard<std::mutex> g(q.lock);
            // Taking the whole queue under the lock and resetting scheduled means a push made by a
            // handler, or by another thread, starts a fresh idle source.
            batch.swap(q.items);
            q.scheduled = false;
        }
        for (Posted& p : batch) {
            if (p.call) {
                p.call();
                continue;
            }
            // Checked again at delivery because the window may have been destroyed after posting;
            // e.g. a post queued behind a WM_CLOSE for the same window is dropped.
            if (WindowRegistry::Get().Exists(p.hwnd)) SendMessage(p.hwnd, p.msg, p.wParam, p.lParam);
        }
        // One-shot source; the next Push adds a new one.
        return G_SOURCE_REMOVE;
    }
};

// Window timers: (handle, id) -> GLib source.
struct WindowTimers {
    struct Entry {
        HWND hwnd;
        UINT id;
        guint source;
    };
    // Entries live on the heap, so the pointer given to GLib as user data stays valid while the
    // map changes.
    std::map<std::pair<uintptr_t, UINT>, std::unique_ptr<Entry>> entries;

    static WindowTimers& Get() {
        static WindowTimers timers;
        return timers;
    }
    static gboolean Fire(gpointer data) {
        auto* e = static_cast<Entry*>(data);
        // Copied out of e first because a handler that kills this timer frees the entry.
        const HWND hwnd = e->hwnd;
        const UINT id = e->id;
        SendMessage(hwnd, WM_TIMER, id, 0);  // may kill this timer
        // Repeats until Kill removes the source.
        return G_SOURCE_CONTINUE;
    }
    void Set(HWND hwnd, UINT id, UINT ms) {
        // Killing first makes setting a running timer restart it with the new interval.
        Kill(hwnd, id);
        auto e = std::make_unique<Entry>(Entry{hwnd, id, 0});
        // A zero interval is raised to 1 ms.
        e->source = g_timeout_add(std::max<UINT>(1, ms), &WindowTimers::Fire, e.get());
        entries[{reinterpret_cast<uintptr_t>(hwnd), id}] = std::move(e);
    }
    bool Kill(HWND hwnd, UINT id) {
        auto it = entries.find({reinterpret_cast<uintptr_t>(hwnd), id});
        if (it == entries.end()) return false;
        g_source_remove(it->second->source);
        entries.erase(it);
        return true;
    }
    // Walks the whole map and removes every timer whose key carries this handle.
    void KillAll(HWND hwnd) {
        const uintptr_t key = reinterpret_cast<uintptr_t>(hwnd);
        for (auto it = entries.begin(); it != entries.end();) {
            if (it->first.first == key) {
                g_source_remove(it->second->source);
                it = entries.erase(it);
            } else {
                ++it;
            }
        }
    }
};

// Running loops, innermost last; PostQuitMessage ends them all.
struct Loops {
    std::vector<GMainLoop*> running;
    // Nothing in this file clears it: once set, MessageLoop returns at once and ShowModal skips
    // its loop.
    bool quit = false;
    static Loops& Get() {
        static Loops loops;
        return loops;
    }
};

// Registers the loop while it runs so PostQuitMessage can quit it; removing it by value works in
// whatever order nested loops exit.
void RunLoop(GMainLoop* loop) {
    Loops::Get().running.push_back(loop);
    g_main_loop_run(loop);
    auto& r = Loops::Get().running;
    r.erase(std::remove(r.begin(), r.end(), loop), r.end());
}

}  // namespace

void CPaintManagerUI::MessageLoop() {
    // A quit posted before the loop starts means it never runs.
    if (Loops::Get().quit) return;
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    RunLoop(loop);
    g_main_loop_unref(loop);
}

// Quits every running loop, the outer ones included, so each g_main_loop_run returns as control
// unwinds to it.
void PostQuitMessage(int) {
    Loops::Get().quit = true;
    for (GMainLoop* loop : Loops::Get().running) g_main_loop_quit(loop);
}

bool IsQuitPosted() { return Loops::Get().quit; }

// Returns false for a handle that is not registered now; the window is checked again at delivery.
bool PostMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    if (!WindowRegistry::Get().Exists(hwnd)) return false;
    Posted p;
    p.hwnd = hwnd;
    p.msg = msg;
    p.wParam = wParam;
    p.lParam = lParam;
    PostQueue::Get().Push(std::move(p));
    return true;
}

// Runs the window's handler synchronously on the calling thread.
LRESULT SendMessage(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam) {
    CWindowWnd* wnd = WindowRegistry::Get().Find(hwnd);
    if (wnd == nullptr) return 0;
    return wnd->SendMessage(msg, wParam, lParam);
}

bool SetTimer(HWND hwnd, UINT id, UINT elapseMs) {
    if (!WindowRegistry::Get().Exists(hwnd)) return false;
    WindowTimers::Get().Set(hwnd, id, elapseMs);
    return true;
}

bool KillTimer(HWND hwnd, UINT id) { return WindowTimers::Get().Kill(hwnd, id); }

bool IsWindow(HWND hwnd) { return hwnd != nullptr && WindowRegistry::Get().Exists(hwnd); }

bool ShowWindow(HWND hwnd, int command) {
    CWindowWnd* wnd = WindowRegistry::Get().Find(hwnd);
    if (wnd == nullptr || wnd->GetHost() == nullptr) return false;
    // Only hide and minimise leave activation off.
    wnd->GetHost()->Show(command, command != SW_HIDE && command != SW_MINIMIZE);
    return true;
}

// The repaint flag is ignored; CWindowWnd::MoveWindow always invalidates the paint manager.
bool MoveWindow(HWND hwnd, int x, int y, int cx, int cy, bool) {
    CWindowWnd* wnd = WindowRegistry::Get().Find(hwnd);
    if (wnd == nullptr) return false;
    wnd->MoveWindow(x, y, cx, cy);
    return true;
}

SIZE GetScreenSize() {
    IHostPlatform* platform = GetHostPlatform();
    // Without a platform a 1920x1080 screen is assumed, so CenterWindow still has an area to work
    // with.
    return platform != nullptr ? platform->GetScreenSize() : SIZE{1920, 1080};
}

std::string BrowseForFolder(HWND owner, const std::string& title, const std::string& start) {
    IHostPlatform* platform = GetHostPlatform();
    if (platform == nullptr) return std::string();
    CWindowWnd* wnd = WindowRegistry::Get().Find(owner);
    // An owner handle that is gone gives the dialog no owner host.
    return platform->BrowseForFolder(wnd != nullptr ? wnd->GetHost() : nullptr, title, start);
}

void RunOnUiThread(const std::function<void()>& fn) {
    // On the UI thread fn runs directly, since waiting there would block the loop that drains the
    // queue.
    if (IsUiThread()) {
        fn();
        return;
    }
    // m, cv and done live on this stack and the posted call refers to them; this function does not
    // return until done is set.
    std::mutex m;
    std::condition_variable cv;
    bool done = false;
    Posted p;
    p.call = [&] {
        fn();
        std::lock_guard<std::mutex> g(m);
        // done is set under the lock so the waiter's predicate cannot miss the notification.
        done = true;
        cv.notify_one();
    };
    PostQueue::Get().Push(std::move(p));
    std::unique_lock<std::mutex> g(m);
    cv.wait(g, [&] { return done; });
}

// -------------------------------------------------------------- CWindowWnd

struct CWindowWnd::ModalState {
    // Null except while ShowModal runs, so DestroyWindow quits only a loop that exists.
    GMainLoop* loop = nullptr;
    // Covers a window destroyed before the loop starts, e.g. while it is being shown.
    bool done = false;
    UINT result = 0;
};

CWindowWnd::CWindowWnd() = default;

CWindowWnd::~CWindowWnd() {
    if (m_hWnd != nullptr) {
        // Destroyed without DestroyWindow: drop the handle and its timers.
        WindowTimers::Get().KillAll(m_hWnd);
        WindowRegistry::Get().Remove(m_hWnd);
        m_hWnd = nullptr;
    }
}

CWindowWnd* CWindowWnd::FromHandle(HWND hwnd) { return WindowRegistry::Get().Find(hwnd); }

HWND CWindowWnd::Create(HWND parent, const std::string& name, DWORD style, DWORD, int x, int y, int cx, int cy, void*) {
    // Creating twice returns the existing handle.
    if (m_hWnd != nullptr) return m_hWnd;
    IHostPlatform* platform = GetHostPlatform();
    if (platform == nullptr) {
        cvos::OutputDebugString("cvkit: no host platform; window not created: " + GetWindowClassName());
        return nullptr;
    }
    m_hWndParent = parent;
    CWindowWnd* owner = FromHandle(parent);
    // The handle is registered before the host is created, so host callbacks and WM_CREATE can
    // already resolve it.
    m_hWnd = WindowRegistry::Get().Add(this);
    m_host = platform->CreateWindowHost(this, owner != nullptr ? owner->GetHost() : nullptr);
    if (m_host == nullptr) {
        WindowRegistry::Get().Remove(m_hWnd);
        m_hWnd = nullptr;
        return nullptr;
    }
    m_host->SetTitle(name);
    m_host->Move(x, y, cx, cy);
    // Saved because a WM_CREATE handler may destroy the window, which clears m_hWnd and may delete
    // this object.
    const HWND self = m_hWnd;
    SendMessage(WM_CREATE, 0, 0);
    // Returns null without touching members if the window was destroyed during WM_CREATE.
    if (!IsWindow(self)) return nullptr;
    if (style & WS_VISIBLE) ShowWindow(true, true);
    return m_hWnd;
}

void CWindowWnd::ShowWindow(bool show, bool takeFocus) {
    if (m_host != nullptr) m_host->Show(show ? SW_SHOWNORMAL : SW_HIDE, takeFocus);
}

bool CWindowWnd::IsWindowVisible() const { return m_host != nullptr && m_host->IsVisible(); }

bool CWindowWnd::IsMinimized() const { return m_host != nullptr && m_host->IsMinimized(); }

void CWindowWnd::SetIcon(const std::string& pngBytes) {
    if (m_host != nullptr) m_host->SetIcon(pngBytes);
}

UINT CWindowWnd::ShowModal() {
    if (m_hWnd == nullptr || m_host == nullptr) return 0;
    auto state = std::make_shared<ModalState>();
    // Stored so DestroyWindow can fill in the result and stop the loop.
    m_modal = state;
    CWindowWnd* owner = FromHandle(m_hWndParent);
    // The owner handle is copied because this object may be deleted before the loop returns.
    const HWND ownerHandle = m_hWndParent;
    if (owner != nullptr) {
        owner->EnableInput(false);
        m_host->SetModalFor(owner->GetHost());
    }
    if (!m_host->IsVisible()) ShowWindow(true, true);
    state->loop = g_main_loop_new(nullptr, FALSE);
    // Skips the loop if the window was already destroyed while being shown, or a quit is pending.
    if (!state->done && !IsQuitPosted()) RunLoop(state->loop);
    g_main_loop_unref(state->loop);
    state->loop = nullptr;
    // This object may be gone now; only the state and the owner's handle are used.
    if (CWindowWnd* o = FromHandle(ownerHandle)) {
        o->EnableInput(true);
        // Shows and activates the owner again so focus returns to it.
        if (o->IsWindowVisible()) o->GetHost()->Show(SW_SHOW, true);
    }
    return state->result;
}

void CWindowWnd::EnableInput(bool enabled) {
    if (m_host != nullptr) m_host->SetInputEnabled(enabled);
    // Both the host and the paint manager are switched; UpdateCursor and OnHostCloseRequest read
    // the paint manager's flag.
    if (CPaintManagerUI* pm = GetPaintManager()) pm->SetInputEnabled(enabled);
}

void CWindowWnd::Close(UINT ret) {
    if (m_hWnd == nullptr) return;
    // Posting rather than destroying lets the caller, such as a click handler, finish before the
    // window goes away.
    cvkit::PostMessage(m_hWnd, WM_CLOSE, ret, 0);
}

void CWindowWnd::CenterWindow() {
    if (m_host == nullptr) return;
    const RECT rc = m_host->GetRect();
    const int w = rc.right - rc.left;
    const int h = rc.bottom - rc.top;
    RECT area{0, 0, GetScreenSize().cx, GetScreenSize().cy};
    CWindowWnd* owner = FromHandle(m_hWndParent);
    // Centres over the owner when it is visible and not minimised, otherwise over the screen.
    if (owner != nullptr && owner->IsWindowVisible() && !owner->IsMinimized()) area = owner->GetWindowRect();
    int x = area.left + (area.right - area.left - w) / 2;
    int y = area.top + (area.bottom - area.top - h) / 2;
    const SIZE screen = GetScreenSize();
    // Clamped onto the screen: a 400-wide window centred at x = 1700 on a 1920 screen gets
    // min(1700, 1520) = 1520; one wider than the screen gets 0.
    x = std::max(0, std::min(x, screen.cx - w));
    y = std::max(0, std::min(y, screen.cy - h));
    m_host->Move(x, y, w, h);
}

void CWindowWnd::ResizeClient(int cx, int cy) {
    if (m_host == nullptr) return;
    const RECT rc = m_host->GetRect();
    // Negative sizes keep the current extent, so ResizeClient(-1, 300) changes only the height.
    if (cx < 0) cx = rc.right - rc.left;
    if (cy < 0) cy = rc.bottom - rc.top;
    m_host->Move(rc.left, rc.top, cx, cy);
}

void CWindowWnd::MoveWindow(int x, int y, int cx, int cy) {
    if (m_host == nullptr) return;
    m_host->Move(x, y, cx, cy);
    if (CPaintManagerUI* pm = GetPaintManager()) pm->Invalidate();
}

RECT CWindowWnd::GetWindowRect() const { return m_host != nullptr ? m_host->GetRect() : RECT{}; }

SIZE CWindowWnd::GetClientSize() const {
    const RECT rc = GetWindowRect();
    return SIZE{rc.right - rc.left, rc.bottom - rc.top};
}

LRESULT CWindowWnd::SendMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    if (m_hWnd == nullptr) return 0;
    // Every WM_CLOSE, posted or sent, records its wParam so DestroyWindow can hand it to
    // ShowModal; a host close request sends 0.
    if (msg == WM_CLOSE) m_closeCode = static_cast<UINT>(wParam);
    return HandleMessage(msg, wParam, lParam);
}

void CWindowWnd::PostMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    cvkit::PostMessage(m_hWnd, msg, wParam, lParam);
}

LRESULT CWindowWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM) {
    switch (msg) {
    case WM_CLOSE:
        // The default close destroys at once; a subclass vetoes by handling WM_CLOSE itself.
        DestroyWindow();
        return 0;
    case WM_SYSCOMMAND:
        if (m_host != nullptr) {
            if (wParam == SC_MINIMIZE) m_host->Show(SW_MINIMIZE, false);
            else if (wParam == SC_RESTORE && m_host->IsMinimized()) m_host->Show(SW_RESTORE, true);
        }
        return 0;
    default:
        return 0;
    }
}

void CWindowWnd::DestroyWindow() {
    // m_destroying turns a nested DestroyWindow from the WM_DESTROY handler into a no-op.
    if (m_hWnd == nullptr || m_destroying) return;
    m_destroying = true;
    const HWND hwnd = m_hWnd;
    // WM_DESTROY goes straight to HandleMessage while the handle is still registered, so the
    // handler can still use it.
    HandleMessage(WM_DESTROY, 0, 0);
    WindowTimers::Get().KillAll(hwnd);
    // From here on posted and sent messages for the handle are dropped.
    WindowRegistry::Get().Remove(hwnd);
    if (CPaintManagerUI* pm = GetPaintManager()) pm->KillAllTimers();
    m_host.reset();
    m_hWnd = nullptr;
    // The local copy keeps the state alive through m_modal.reset and a possible delete in
    // OnFinalMessage.
    if (auto state = m_modal) {
        state->result = m_closeCode;
        state->done = true;
        // Quits only the modal loop; ShowModal resumes and reads the result.
        if (state->loop != nullptr) g_main_loop_quit(state->loop);
    }
    m_modal.reset();
    m_destroying = false;
    OnFinalMessage(hwnd);  // may delete this: nothing after it
}

void CWindowWnd::OnFinalMessage(HWND) {}

void CWindowWnd::UpdateCursor(POINT pt) {
    CPaintManagerUI* pm = GetPaintManager();
    if (pm == nullptr || m_host == nullptr) return;
    // While input is off the arrow is shown whatever lies under the pointer.
    CursorKind c = pm->IsInputEnabled() ? pm->CursorAt(pt) : CursorKind::Arrow;
    // Only changes are passed to the host.
    if (c != m_cursor) {
        m_cursor = c;
        m_host->SetCursor(c);
    }
}

void CWindowWnd::OnHostPaint(cairo_t* cr, const RECT& rc) {
    if (CPaintManagerUI* pm = GetPaintManager()) pm->Paint(cr, rc);
}

void CWindowWnd::OnHostMouseMove(POINT pt, UINT keyState) {
    if (CPaintManagerUI* pm = GetPaintManager()) {
        pm->OnMouseMove(pt, keyState);
        UpdateCursor(pt);
    }
}

void CWindowWnd::OnHostMouseDown(POINT pt, POINT screen, int button, UINT keyState, bool doubleClick, uint32_t time) {
    CPaintManagerUI* pm = GetPaintManager();
    // Only button 1 is handled.
    if (pm == nullptr || button != 1) return;
    // When the paint manager returns true, a window move drag starts from the press position.
    if (pm->OnMouseDown(pt, keyState, doubleClick) && m_host != nullptr) m_host->BeginMoveDrag(button, screen, time);
}

void CWindowWnd::OnHostMouseUp(POINT pt, int button, UINT keyState) {
    if (button != 1) return;
    if (CPaintManagerUI* pm = GetPaintManager()) pm->OnMouseUp(pt, keyState);
}

void CWindowWnd::OnHostMouseLeave() {
    if (CPaintManagerUI* pm = GetPaintManager()) pm->OnMouseLeave();
}

void CWindowWnd::OnHostScroll(POINT pt, bool up) {
    if (CPaintManagerUI* pm = GetPaintManager()) pm->OnScroll(pt, up);
}

void CWindowWnd::OnHostKeyDown(uint32_t key, UINT keyState) {
    if (CPaintManagerUI* pm = GetPaintManager()) pm->OnKeyDown(key, keyState);
}

void CWindowWnd::OnHostChar(uint32_t codePoint) {
    if (CPaintManagerUI* pm = GetPaintManager()) pm->OnChar(codePoint);
}

void CWindowWnd::OnHostCloseRequest() {
    // Close requests are ignored while the paint manager has input off, so an owner cannot be
    // closed under a running modal child.
    if (CPaintManagerUI* pm = GetPaintManager(); pm != nullptr && !pm->IsInputEnabled()) return;
    SendMessage(WM_CLOSE, 0, 0);
}

// ---------------------------------------------------------- WindowImplBase

WindowImplBase::WindowImplBase() = default;

WindowImplBase::~WindowImplBase() = default;

CControlUI* WindowImplBase::CreateControl(const std::string&) { return nullptr; }

void WindowImplBase::Notify(TNotifyUI& msg) {
    // Only click notifications are routed; others are dropped unless a subclass overrides Notify.
    if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg);
}

void WindowImplBase::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) return;
    const std::string& name = msg.pSender->GetName();
    // Close posts WM_CLOSE with IDOK, so a modal window closed by this button returns IDOK.
    if (name == "closebtn") Close(IDOK);
    else if (name == "minbtn") SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
}

LRESULT WindowImplBase::OnCreate(UINT, WPARAM, LPARAM, bool& handled) {
    handled = true;
    m_PaintManager.Init(this);
    CDialogBuilder builder;
    CControlUI* root = builder.Create(GetSkinFile(), this, &m_PaintManager);
    // A form that fails to load still yields a window, only empty, and InitWindow runs anyway.
    if (root == nullptr) {
        cvos::OutputDebugString("cvkit: form could not be loaded: " + GetSkinFile());
    } else {
        m_PaintManager.AttachDialog(root);
    }
    m_PaintManager.AddNotifier(this);
    const SIZE init = m_PaintManager.GetInitSize();
    // The form's size replaces the creation size only when both dimensions are positive.
    if (init.cx > 0 && init.cy > 0) ResizeClient(init.cx, init.cy);
    InitWindow();
    return 0;
}

LRESULT WindowImplBase::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
    // Leaving handled false lets WM_CLOSE reach CWindowWnd::HandleMessage, which destroys the
    // window.
    handled = false;
    return 0;
}

LRESULT WindowImplBase::OnDestroy(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

LRESULT WindowImplBase::HandleCustomMessage(UINT, WPARAM, LPARAM, bool& handled) {
    handled = false;
    return 0;
}

// Each message tries the specific handler, then HandleCustomMessage, then the base handler;
// setting handled stops the chain.
LRESULT WindowImplBase::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    bool handled = false;
    LRESULT result = 0;
    switch (msg) {
    case WM_CREATE:
        result = OnCreate(msg, wParam, lParam, handled);
        break;
    case WM_CLOSE:
        result = OnClose(msg, wParam, lParam, handled);
        break;
    case WM_DESTROY:
        result = OnDestroy(msg, wParam, lParam, handled);
        break;
    default:
        break;
    }
    if (handled) return result;
    result = HandleCustomMessage(msg, wParam, lParam, handled);
    if (handled) return result;
    return CWindowWnd::HandleMessage(msg, wParam, lParam);
}

}  // namespace cvkit
