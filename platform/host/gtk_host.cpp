/*
 * Maps each kit window onto a GTK 3 top-level window and turns GTK signals into calls on the kit's
 * IWindowHostEvents. GtkWindowHost owns one undecorated, non-resizable, app-painted window. It
 * connects the draw, pointer, wheel, key, close, configure and window-state signals to static
 * handlers, which recover the host from the user-data pointer. Position and size are kept in
 * rect_: Move sets them, configure events update the origin, and GetRect reads them back.
 * GtkPlatform creates these hosts, reports the monitor size and runs the folder chooser modally,
 * while MakeGtkPlatform initialises GTK and yields null when that fails.
 */
#include "platform/host/gtk_host.h"

#include <gtk/gtk.h>

#include <cstdlib>

namespace cvhost {

namespace {

using cvkit::POINT;
using cvkit::RECT;

// Only Shift and Control are carried over; every other modifier bit in the GDK state is dropped.
cvkit::UINT KeyState(guint state) {
    cvkit::UINT keys = 0;
    if (state & GDK_SHIFT_MASK) keys |= cvkit::MK_SHIFT;
    if (state & GDK_CONTROL_MASK) keys |= cvkit::MK_CONTROL;
    return keys;
}

// A GTK key to the kit's key code; 0 for keys the kit does not know.
uint32_t KeyCode(guint keyval) {
    switch (keyval) {
    case GDK_KEY_BackSpace: return cvkit::VK_BACK;
    case GDK_KEY_Tab: return cvkit::VK_TAB;
    case GDK_KEY_Return:
    case GDK_KEY_KP_Enter: return cvkit::VK_RETURN;
    case GDK_KEY_Escape: return cvkit::VK_ESCAPE;
    case GDK_KEY_End: return cvkit::VK_END;
    case GDK_KEY_Home: return cvkit::VK_HOME;
    case GDK_KEY_Left: return cvkit::VK_LEFT;
    case GDK_KEY_Up: return cvkit::VK_UP;
    case GDK_KEY_Right: return cvkit::VK_RIGHT;
    case GDK_KEY_Down: return cvkit::VK_DOWN;
    case GDK_KEY_Delete: return cvkit::VK_DELETE;
    default: break;
    }
    // Letters are upper-cased first, so 'a' and 'A' both give 0x41; a key whose code point is 0x80
    // or above, or that has none (0), gives 0.
    guint32 cp = gdk_keyval_to_unicode(gdk_keyval_to_upper(keyval));
    return cp < 0x80 ? cp : 0;
}

class GtkWindowHost : public cvkit::IWindowHost {
public:
    // A non-null owner must be a GtkWindowHost, since it is cast to one to reach its GTK window.
    GtkWindowHost(cvkit::IWindowHostEvents* events, cvkit::IWindowHost* owner) : events_(events) {
        window_ = gtk_window_new(GTK_WINDOW_TOPLEVEL);
        // Sinking the floating reference gives this host its own reference, which the destructor
        // releases after gtk_widget_destroy.
        g_object_ref_sink(window_);
        gtk_window_set_decorated(GTK_WINDOW(window_), FALSE);
        gtk_widget_set_app_paintable(window_, TRUE);
        gtk_window_set_resizable(GTK_WINDOW(window_), FALSE);
        // Without these masks GDK would not deliver button, motion, leave, scroll, key or
        // configure events to the handlers connected below.
        gtk_widget_add_events(window_, GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_POINTER_MOTION_MASK |
                                           GDK_LEAVE_NOTIFY_MASK | GDK_SCROLL_MASK | GDK_KEY_PRESS_MASK |
                                           GDK_STRUCTURE_MASK);
        if (owner != nullptr) {
            gtk_window_set_transient_for(GTK_WINDOW(window_), static_cast<GtkWindowHost*>(owner)->Window());
        }
        g_signal_connect(window_, "draw", G_CALLBACK(&GtkWindowHost::OnDraw), this);
        g_signal_connect(window_, "button-press-event", G_CALLBACK(&GtkWindowHost::OnButtonPress), this);
        g_signal_connect(window_, "button-release-event", G_CALLBACK(&GtkWindowHost::OnButtonRelease), this);
        g_signal_connect(window_, "motion-notify-event", G_CALLBACK(&GtkWindowHost::OnMotion), this);
        g_signal_connect(window_, "leave-notify-event", G_CALLBACK(&GtkWindowHost::OnLeave), this);
        g_signal_connect(window_, "scroll-event", G_CALLBACK(&GtkWindowHost::OnScroll), this);
        g_signal_connect(window_, "key-press-event", G_CALLBACK(&GtkWindowHost::OnKey), this);
        g_signal_connect(window_, "delete-event", G_CALLBACK(&GtkWindowHost::OnDelete), this);
        g_signal_connect(window_, "configure-event", G_CALLBACK(&GtkWindowHost::OnConfigure), this);
        g_signal_connect(window_, "window-state-event", G_CALLBACK(&GtkWindowHost::OnWindowState), this);
    }

    ~GtkWindowHost() override {
        // Handlers are disconnected first, so no signal emitted while the widget is destroyed
        // reaches this object as it is being torn down.
        g_signal_handlers_disconnect_by_data(window_, this);
        gtk_widget_destroy(window_);
        g_object_unref(window_);
    }

    GtkWindow* Window() const { return GTK_WINDOW(window_); }

    void SetTitle(const std::string& title) override { gtk_window_set_title(Window(), title.c_str()); }

    // rect_ is set before GTK acts, so GetRect reports the requested geometry at once, before the
    // window manager answers; the size request makes cx by cy the widget's minimum.
    void Move(int x, int y, int cx, int cy) override {
        rect_ = RECT{x, y, x + cx, y + cy};
        gtk_widget_set_size_request(window_, cx, cy);
        gtk_window_resize(Window(), cx, cy);
        gtk_window_move(Window(), x, y);
        gtk_widget_queue_draw(window_);
    }

    RECT GetRect() const override { return rect_; }

    void Show(int command, bool activate) override {
        switch (command) {
        case cvkit::SW_HIDE:
            gtk_widget_hide(window_);
            break;
        case cvkit::SW_MINIMIZE:
            gtk_window_iconify(Window());
            break;
        case cvkit::SW_RESTORE:
            gtk_window_deiconify(Window());
            gtk_widget_show(window_);
            gtk_window_present(Window());
            break;
        default:
            gtk_widget_show(window_);
            // Showing re-applies the position stored in rect_, so a window hidden and shown again
            // returns to where Move last put it.
            gtk_window_move(Window(), rect_.left, rect_.top);
            if (activate) gtk_window_present(Window());
            break;
        }
    }

    bool IsVisible() const override { return gtk_widget_get_visible(window_); }
    bool IsMinimized() const override { return iconified_; }

    void Invalidate(const RECT& rc) override {
        // Empty or inverted rectangles (zero or negative width or height) are dropped before
        // reaching GTK.
        if (rc.right <= rc.left || rc.bottom <= rc.top) return;
        gtk_widget_queue_draw_area(window_, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top);
    }

    void BeginMoveDrag(int button, POINT screen, uint32_t time) override {
        gtk_window_begin_move_drag(Window(), button, screen.x, screen.y, time);
    }

    void SetCursor(cvkit::CursorKind cursor) override {
        // Before the widget is realized there is no GdkWindow, so the cursor change is skipped.
        GdkWindow* gdk = gtk_widget_get_window(window_);
        if (gdk == nullptr) return;
        // Hand and IBeam map to the CSS cursor names "pointer" and "text"; any other kind gets
        // "default".
        const char* name = cursor == cvkit::CursorKind::Hand    ? "pointer"
                           : cursor == cvkit::CursorKind::IBeam ? "text"
                                                                : "default";
        GdkCursor* c = gdk_cursor_new_from_name(gdk_window_get_display(gdk), name);
        gdk_window_set_cursor(gdk, c);
        // gdk_window_set_cursor holds its own reference, so the local one is released; creation
        // may return null for an unknown name.
        if (c != nullptr) g_object_unref(c);
    }

    void SetModalFor(cvkit::IWindowHost* owner) override {
        if (owner != nullptr) gtk_window_set_transient_for(Window(), static_cast<GtkWindowHost*>(owner)->Window());
        // A null owner only clears modality; any transient parent set earlier stays in place.
        gtk_window_set_modal(Window(), owner != nullptr);
    }

    void SetInputEnabled(bool) override {}

    void SetIcon(const std::string& pngBytes) override {
        GdkPixbufLoader* loader = gdk_pixbuf_loader_new();
        // The pixbuf is used only when both write and close succeed; on a failed write the loader
        // is still closed so it finishes before being unreferenced.
        if (gdk_pixbuf_loader_write(loader, reinterpret_cast<const guchar*>(pngBytes.data()), pngBytes.size(),
                                    nullptr) &&
            gdk_pixbuf_loader_close(loader, nullptr)) {
            if (GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader)) gtk_window_set_icon(Window(), pixbuf);
        } else {
            gdk_pixbuf_loader_close(loader, nullptr);
        }
        g_object_unref(loader);
    }

private:
    static gboolean OnDraw(GtkWidget*, cairo_t* cr, gpointer data) {
        auto* self = static_cast<GtkWindowHost*>(data);
        double x1, y1, x2, y2;
        cairo_clip_extents(cr, &x1, &y1, &x2, &y2);
        // Clip extents are doubles: near edges are truncated and far edges rounded up (10.2
        // becomes 11), so the rectangle covers every partly clipped pixel.
        RECT rc{static_cast<int>(x1), static_cast<int>(y1), static_cast<int>(x2 + 0.999), static_cast<int>(y2 + 0.999)};
        self->events_->OnHostPaint(cr, rc);
        // Returning TRUE stops GTK's default drawing, so only the kit paints the window.
        return TRUE;
    }
    static gboolean OnButtonPress(GtkWidget*, GdkEventButton* e, gpointer data) {
        auto* self = static_cast<GtkWindowHost*>(data);
        // Only the triple-press event is dropped; a double press reaches the kit as a press
        // flagged by the fifth argument.
        if (e->type == GDK_3BUTTON_PRESS) return TRUE;
        self->events_->OnHostMouseDown(POINT{static_cast<int>(e->x), static_cast<int>(e->y)},
                                       POINT{static_cast<int>(e->x_root), static_cast<int>(e->y_root)},
                                       static_cast<int>(e->button), KeyState(e->state),
                                       e->type == GDK_2BUTTON_PRESS, e->time);
        return TRUE;
    }
    static gboolean OnButtonRelease(GtkWidget*, GdkEventButton* e, gpointer data) {
        static_cast<GtkWindowHost*>(data)->events_->OnHostMouseUp(
            POINT{static_cast<int>(e->x), static_cast<int>(e->y)}, static_cast<int>(e->button), KeyState(e->state));
        return TRUE;
    }
    static gboolean OnMotion(GtkWidget*, GdkEventMotion* e, gpointer data) {
        static_cast<GtkWindowHost*>(data)->events_->OnHostMouseMove(
            POINT{static_cast<int>(e->x), static_cast<int>(e->y)}, KeyState(e->state));
        return TRUE;
    }
    static gboolean OnLeave(GtkWidget*, GdkEventCrossing*, gpointer data) {
        static_cast<GtkWindowHost*>(data)->events_->OnHostMouseLeave();
        return TRUE;
    }
    static gboolean OnScroll(GtkWidget*, GdkEventScroll* e, gpointer data) {
        bool up;
        // Discrete up and down map directly, and smooth scrolling uses the sign of delta_y, with a
        // zero delta counting as down; left, right and other directions are ignored.
        if (e->direction == GDK_SCROLL_UP) up = true;
        else if (e->direction == GDK_SCROLL_DOWN) up = false;
        else if (e->direction == GDK_SCROLL_SMOOTH) up = e->delta_y < 0;
        else return TRUE;
        static_cast<GtkWindowHost*>(data)->events_->OnHostScroll(
            POINT{static_cast<int>(e->x), static_cast<int>(e->y)}, up);
        return TRUE;
    }
    static gboolean OnKey(GtkWidget*, GdkEventKey* e, gpointer data) {
        auto* self = static_cast<GtkWindowHost*>(data);
        const cvkit::UINT keys = KeyState(e->state);
        const uint32_t code = KeyCode(e->keyval);
        // A printable key can send both a key-down and a char: for 'a' the code is 0x41
        // (upper-cased) and the char is 0x61.
        if (code != 0) self->events_->OnHostKeyDown(code, keys);
        const guint32 cp = gdk_keyval_to_unicode(e->keyval);
        // Control characters below 0x20, DEL (0x7F) and any key typed with Control held send no
        // char event.
        if (cp >= 0x20 && cp != 0x7F && !(keys & cvkit::MK_CONTROL)) self->events_->OnHostChar(cp);
        return TRUE;
    }
    static gboolean OnDelete(GtkWidget*, GdkEvent*, gpointer data) {
        // The kit decides; it destroys this host when the window closes.
        static_cast<GtkWindowHost*>(data)->events_->OnHostCloseRequest();
        // TRUE keeps GTK from destroying the window on its own.
        return TRUE;
    }
    static gboolean OnConfigure(GtkWidget*, GdkEventConfigure* e, gpointer data) {
        auto* self = static_cast<GtkWindowHost*>(data);
        // Follow moves made by the window manager (caption drags); the size stays ours.
        const int w = self->rect_.right - self->rect_.left;
        const int h = self->rect_.bottom - self->rect_.top;
        // Only the origin comes from the event and the size is kept: with rect_ {0,0,650,371} and
        // an event at (100,50), rect_ becomes {100,50,750,421}.
        self->rect_ = RECT{e->x, e->y, e->x + w, e->y + h};
        // FALSE lets GTK's own configure handling run as well.
        return FALSE;
    }
    static gboolean OnWindowState(GtkWidget*, GdkEventWindowState* e, gpointer data) {
        // IsMinimized reads this cached flag, which mirrors the latest window-state event, rather
        // than querying GTK.
        static_cast<GtkWindowHost*>(data)->iconified_ = (e->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
        return FALSE;
    }

    cvkit::IWindowHostEvents* events_;
    GtkWidget* window_ = nullptr;
    RECT rect_{};
    bool iconified_ = false;
};

class GtkPlatform : public cvkit::IHostPlatform {
public:
    const char* Name() const override { return "gtk"; }
    std::unique_ptr<cvkit::IWindowHost> CreateWindowHost(cvkit::IWindowHostEvents* events,
                                                         cvkit::IWindowHost* owner) override {
        return std::make_unique<GtkWindowHost>(events, owner);
    }
    cvkit::SIZE GetScreenSize() const override {
        GdkDisplay* display = gdk_display_get_default();
        // Falls back from the primary monitor to monitor 0, and to 1280x1024 when there is no
        // display or no monitor.
        GdkMonitor* monitor = display != nullptr ? gdk_display_get_primary_monitor(display) : nullptr;
        if (monitor == nullptr && display != nullptr) monitor = gdk_display_get_monitor(display, 0);
        if (monitor == nullptr) return cvkit::SIZE{1280, 1024};
        GdkRectangle geometry;
        gdk_monitor_get_geometry(monitor, &geometry);
        return cvkit::SIZE{geometry.width, geometry.height};
    }
    // gtk_dialog_run blocks in a nested main loop until the dialog is answered; the result is the
    // chosen folder or empty on any other response.
    std::string BrowseForFolder(cvkit::IWindowHost* owner, const std::string& title, const std::string& start) override {
        GtkWindow* parent = owner != nullptr ? static_cast<GtkWindowHost*>(owner)->Window() : nullptr;
        GtkWidget* dialog = gtk_file_chooser_dialog_new(title.c_str(), parent, GTK_FILE_CHOOSER_ACTION_SELECT_FOLDER,
                                                        "_Cancel", GTK_RESPONSE_CANCEL, "_Select",
                                                        GTK_RESPONSE_ACCEPT, nullptr);
        if (!start.empty()) gtk_file_chooser_set_current_folder(GTK_FILE_CHOOSER(dialog), start.c_str());
        std::string chosen;
        // Escape answers DELETE_EVENT: everything but ACCEPT is a cancel.
        if (gtk_dialog_run(GTK_DIALOG(dialog)) == GTK_RESPONSE_ACCEPT) {
            // The filename is allocated by GTK and freed after copying; it can be null, which
            // leaves chosen empty.
            if (char* name = gtk_file_chooser_get_filename(GTK_FILE_CHOOSER(dialog))) {
                chosen = name;
                g_free(name);
            }
        }
        gtk_widget_destroy(dialog);
        return chosen;
    }
};

}  // namespace

std::unique_ptr<cvkit::IHostPlatform> MakeGtkPlatform() {
    // GL is never used by the kit; leaving it on doubles GTK's start-up time.
    setenv("GDK_GL", "disable", 0);
    // gtk_init_check returns false instead of exiting when no display opens, which is what makes
    // this function return null.
    if (!gtk_init_check(nullptr, nullptr)) return nullptr;
    return std::make_unique<GtkPlatform>();
}

}  // namespace cvhost
