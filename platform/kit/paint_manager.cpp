/*
 * Keeps the kit's process-wide resources and runs each window's control tree. Static members share
 * one lazily built state: the skin folder, a picture cache keyed by path and mask, shared fonts
 * and shared style lists, all freed together by Term. Each manager owns its root control and
 * tracks focus, hover, capture and an optional popup as raw pointers, which controls clear through
 * ReapObjects before they die. Host input enters through the On* methods and becomes TEventUI
 * calls on controls. Timers run as GLib timeout sources, and Paint lays the tree out before
 * drawing it with cairo.
 */
#include "platform/kit/paint_manager.h"

#include <glib.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <filesystem>

#include "platform/kit/image_decode.h"
#include "platform/kit/render.h"
#include "platform/kit/window.h"
#include "platform/os/debug_output.h"
#include "platform/os/resource_archive.h"
#include "platform/os/skin_resource.h"

namespace cvkit {

namespace {

// Process-wide state of the kit; touched only by the UI thread.
struct SharedState {
    std::string resourcePath;
    std::map<std::string, TImageInfo> images;
    std::map<int, TFontInfo> fonts;
    std::map<std::string, std::string> defaultAttrs;
};

// Function-local static, built on first use, so no global constructor order matters.
SharedState& Shared() {
    static SharedState state;
    return state;
}

std::string NormalizePath(std::string path) {
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

// Sizes below 1 are raised to 1 pixel; the family is the comma list from MapFontFace, so Pango can
// fall back face by face.
PangoFontDescription* MakeDescription(const std::string& face, int size, bool bold, bool italic) {
    PangoFontDescription* d = pango_font_description_new();
    pango_font_description_set_family(d, CPaintManagerUI::MapFontFace(face).c_str());
    pango_font_description_set_absolute_size(d, std::max(1, size) * PANGO_SCALE);
    pango_font_description_set_weight(d, bold ? PANGO_WEIGHT_BOLD : PANGO_WEIGHT_NORMAL);
    pango_font_description_set_style(d, italic ? PANGO_STYLE_ITALIC : PANGO_STYLE_NORMAL);
    return d;
}

// Frees each Pango description before clearing; entries hold raw owned pointers, so dropping them
// any other way would leak.
void FreeFonts(std::map<int, TFontInfo>& fonts) {
    for (auto& [id, f] : fonts) {
        if (f.desc != nullptr) pango_font_description_free(f.desc);
    }
    fonts.clear();
}

TFontInfo MakeFont(const std::string& face, int size, bool bold, bool underline, bool italic) {
    TFontInfo f;
    f.face = face;
    f.size = size;
    f.bold = bold;
    f.underline = underline;
    f.italic = italic;
    f.desc = MakeDescription(face, size, bold, italic);
    return f;
}

}  // namespace

// ------------------------------------------------------------ process-wide

void CPaintManagerUI::SetResourcePath(const std::string& folder) { Shared().resourcePath = folder; }

const std::string& CPaintManagerUI::GetResourcePath() { return Shared().resourcePath; }

// An absolute path is read from disk only if it names an existing regular file; otherwise it is
// treated like a relative name, joined to the resource folder when one is set, or read from the
// skin archive. An empty name fails before path[0] is read.
bool CPaintManagerUI::ReadResourceFile(const std::string& name, std::string& out) {
    if (name.empty()) return false;
    const std::string path = NormalizePath(name);
    std::error_code ec;
    if (path[0] == '/' && std::filesystem::is_regular_file(path, ec)) return cvos::ReadWholeFile(path, out);
    const std::string& folder = Shared().resourcePath;
    if (!folder.empty()) {
        std::string full = folder;
        // Adds one separator so "res" and "res/" both give "res/img/a.png".
        if (full.back() != '/') full += '/';
        full += path;
        return cvos::ReadWholeFile(full, out);
    }
    return cvos::ReadSkinFile(path, out);
}

const TImageInfo* CPaintManagerUI::GetImage(const std::string& path, DWORD mask) {
    if (path.empty()) return nullptr;
    // The cache key adds the mask's low 24 bits, so one file decoded with different masks gets
    // separate entries, and masks differing only in the top byte share one. Example: "img\a.png"
    // with mask 0xFFFF00FF gives "img/a.png#16711935".
    const std::string key = NormalizePath(path) + (mask != 0 ? "#" + std::to_string(mask & 0xFFFFFF) : "");
    auto& images = Shared().images;
    auto it = images.find(key);
    // Returned pointers point into the std::map, so they stay valid across later inserts until
    // Term clears the cache.
    if (it != images.end()) return &it->second;
    std::string bytes;
    // Failures return before anything is inserted, so the next call reads and decodes again.
    if (!ReadResourceFile(path, bytes)) return nullptr;
    cairo_surface_t* surface = DecodeImage(bytes, mask);
    if (surface == nullptr) {
        cvos::OutputDebugString("cvkit: picture cannot be decoded: " + path);
        return nullptr;
    }
    TImageInfo info;
    info.surface = surface;
    info.width = cairo_image_surface_get_width(surface);
    info.height = cairo_image_surface_get_height(surface);
    return &images.emplace(key, info).first->second;
}

void CPaintManagerUI::AddSharedFont(int id, const std::string& face, int size, bool bold, bool underline, bool italic) {
    auto& fonts = Shared().fonts;
    auto it = fonts.find(id);
    // The old description is freed before the entry is overwritten, because assignment alone would
    // drop the owned pointer.
    if (it != fonts.end() && it->second.desc != nullptr) pango_font_description_free(it->second.desc);
    fonts[id] = MakeFont(face, size, bold, underline, italic);
}

// Every TImageInfo and shared TFontInfo pointer handed out earlier dangles after this, so it must
// run only once no window still paints.
void CPaintManagerUI::Term() {
    auto& shared = Shared();
    for (auto& [key, info] : shared.images) cairo_surface_destroy(info.surface);
    shared.images.clear();
    FreeFonts(shared.fonts);
    shared.defaultAttrs.clear();
}

std::string CPaintManagerUI::MapFontFace(const std::string& face) {
    // The faces of the forms, each followed by the installed fonts that
    // stand in for it; fontconfig falls back further for missing scripts.
    static const std::map<std::string, std::string> faces = {
        {"tahoma", "Tahoma,DejaVu Sans,WenQuanYi Micro Hei"},
        {"microsoft yahei", "Microsoft YaHei,DejaVu Sans,WenQuanYi Micro Hei"},
        {"meiryo ui", "Meiryo UI,DejaVu Sans,WenQuanYi Micro Hei"},
        {"batang", "Batang,DejaVu Serif,WenQuanYi Micro Hei"},
        {"times new roman", "Times New Roman,Nimbus Roman,DejaVu Serif,WenQuanYi Micro Hei"},
    };
    // Lookup is case-insensitive; an unmapped face keeps its own spelling and gets the default
    // fallbacks appended, e.g. "Arial" becomes "Arial,DejaVu Sans,WenQuanYi Micro Hei".
    auto it = faces.find(ToLower(face));
    if (it != faces.end()) return it->second;
    return face.empty() ? std::string("DejaVu Sans,WenQuanYi Micro Hei") : face + ",DejaVu Sans,WenQuanYi Micro Hei";
}

// ------------------------------------------------------------------ window

struct CPaintManagerUI::TimerEntry {
    // GLib receives a raw pointer to this entry; the unique_ptr in m_timers keeps its address
    // fixed while the vector grows.
    CPaintManagerUI* manager = nullptr;
    CControlUI* control = nullptr;
    UINT id = 0;
    guint source = 0;
};

CPaintManagerUI::CPaintManagerUI() = default;

// Sources are removed before the entries are freed; otherwise a pending timeout would call back
// with a freed entry.
CPaintManagerUI::~CPaintManagerUI() {
    for (auto& t : m_timers) {
        if (t->source != 0) g_source_remove(t->source);
    }
    m_timers.clear();
    m_popup = nullptr;
    // m_root is reset before the fonts are freed, so controls still find the manager and its fonts
    // while they are destroyed.
    m_root.reset();  // controls reap themselves while the manager still exists
    FreeFonts(m_fonts);
}

void CPaintManagerUI::Init(CWindowWnd* window) { m_window = window; }

bool CPaintManagerUI::AttachDialog(CControlUI* root) {
    if (root == nullptr) return false;
    // The old pointers are cleared before the old tree is destroyed by reset, so nothing keeps a
    // reference into it.
    m_focus = m_hover = m_capture = m_popup = nullptr;
    m_root.reset(root);
    // Binds the whole new tree to this manager; NeedUpdate and Invalidate then force a full layout
    // and repaint on the next paint.
    root->SetManager(this, nullptr, true);
    root->NeedUpdate();
    Invalidate();
    return true;
}

CControlUI* CPaintManagerUI::FindSubControlByName(CControlUI* root, const std::string& name) {
    if (root == nullptr || name.empty()) return nullptr;
    CControlUI* found = nullptr;
    // ForEach visits the whole tree; only the first match in visiting order is kept.
    root->ForEach([&](CControlUI* c) {
        if (found == nullptr && c->GetName() == name) found = c;
    });
    return found;
}

CControlUI* CPaintManagerUI::FindControl(const std::string& name) const {
    return FindSubControlByName(m_root.get(), name);
}

CControlUI* CPaintManagerUI::FindControl(POINT pt) const {
    return m_root != nullptr ? m_root->HitTest(pt) : nullptr;
}

// Every pointer that names the dying control is cleared, and all its timers are stopped, so no
// later input or timeout reaches freed memory.
void CPaintManagerUI::ReapObjects(CControlUI* control) {
    if (m_focus == control) m_focus = nullptr;
    if (m_hover == control) m_hover = nullptr;
    if (m_capture == control) m_capture = nullptr;
    if (m_popup == control) m_popup = nullptr;
    KillTimer(control);
}

SIZE CPaintManagerUI::GetClientSize() const {
    // Before the window has a host, the size from the "size" attribute stands in.
    if (m_window != nullptr && m_window->GetHost() != nullptr) return m_window->GetClientSize();
    return m_initSize;
}

void CPaintManagerUI::SetWindowAttribute(const std::string& name, const std::string& value) {
    if (name == "size") {
        SIZE sz = ParseSize(value);
        SetInitSize(sz.cx, sz.cy);
    } else if (name == "caption") {
        m_rcCaption = ParseRect(value);
    } else if (name == "sizebox") {
        m_rcSizeBox = ParseRect(value);
    } else if (name == "roundcorner") {
        m_roundCorner = ParseSize(value);
    } else if (name == "showshadow") {
        m_showShadow = ParseBool(value);
    } else if (name == "shadowsize") {
        m_shadowSize = ParseInt(value);
    } else if (name == "bktrans") {
        m_bkTrans = ParseBool(value);
    } else if (name == "defaultfontcolor") {
        // The current colour is passed as the fallback, so an unparsable value leaves it
        // unchanged.
        m_defaultFontColor = ParseColor(value, m_defaultFontColor);
    } else if (name == "disabledfontcolor") {
        m_defaultDisabledColor = ParseColor(value, m_defaultDisabledColor);
    } else if (name == "linkfontcolor") {
        m_linkFontColor = ParseColor(value, m_linkFontColor);
    } else if (name == "linkhoverfontcolor") {
        m_linkHoverFontColor = ParseColor(value, m_linkHoverFontColor);
    }
    // "gdiplustext", "textrenderinghint", "mininfo": text is always drawn with Pango.
}

void CPaintManagerUI::AddFont(int id, const std::string& face, int size, bool bold, bool underline, bool italic,
                              bool shared) {
    if (shared) {
        AddSharedFont(id, face, size, bold, underline, italic);
        return;
    }
    auto it = m_fonts.find(id);
    if (it != m_fonts.end() && it->second.desc != nullptr) pango_font_description_free(it->second.desc);
    m_fonts[id] = MakeFont(face, size, bold, underline, italic);
}

const TFontInfo* CPaintManagerUI::GetDefaultFont() const {
    // Built once and never freed; every manager shares this one Tahoma 12 fallback.
    static TFontInfo fallback = MakeFont("Tahoma", 12, false, false, false);
    return &fallback;
}

// Lookup order is the window's fonts, then shared fonts, then the default, so the result is never
// null.
const TFontInfo* CPaintManagerUI::GetFont(int id) const {
    auto it = m_fonts.find(id);
    if (it != m_fonts.end()) return &it->second;
    auto& shared = Shared().fonts;
    auto sit = shared.find(id);
    if (sit != shared.end()) return &sit->second;
    return GetDefaultFont();
}

// The face is compared case-insensitively and the other fields exactly. Window fonts are searched
// first, and std::map order makes the lowest matching id win.
int CPaintManagerUI::GetFontIndex(const std::string& face, int size, bool bold, bool underline, bool italic) const {
    auto match = [&](const TFontInfo& f) {
        return EqualsNoCase(f.face, face) && f.size == size && f.bold == bold && f.underline == underline &&
               f.italic == italic;
    };
    for (const auto& [id, f] : m_fonts) {
        if (match(f)) return id;
    }
    for (const auto& [id, f] : Shared().fonts) {
        if (match(f)) return id;
    }
    return -1;
}

void CPaintManagerUI::AddDefaultAttributeList(const std::string& name, const std::string& list, bool shared) {
    // An empty name is dropped, so "" never becomes a lookup key.
    if (name.empty()) return;
    if (shared) Shared().defaultAttrs[name] = list;
    else m_defaultAttrs[name] = list;
}

// Window lists shadow shared lists of the same name; an unknown name yields an empty string.
std::string CPaintManagerUI::GetDefaultAttributeList(const std::string& name) const {
    auto it = m_defaultAttrs.find(name);
    if (it != m_defaultAttrs.end()) return it->second;
    auto sit = Shared().defaultAttrs.find(name);
    return sit != Shared().defaultAttrs.end() ? sit->second : std::string();
}

// ------------------------------------------------------------------ timers

int CPaintManagerUI::OnTimerSource(void* data) {
    auto* entry = static_cast<TimerEntry*>(data);
    entry->manager->FireTimer(entry);
    return G_SOURCE_CONTINUE;  // a timer killed while firing has removed its source already
}

void CPaintManagerUI::FireTimer(TimerEntry* entry) {
    // The handler may kill this timer (and free the entry): copy first.
    CControlUI* control = entry->control;
    const UINT id = entry->id;
    TEventUI event;
    event.Type = UIEVENT_TIMER;
    event.pSender = control;
    event.wParam = id;
    // Timestamp in milliseconds of GLib's monotonic clock, as for every event this manager builds.
    event.dwTimestamp = static_cast<uint32_t>(g_get_monotonic_time() / 1000);
    control->Event(event);
}

bool CPaintManagerUI::SetTimer(CControlUI* control, UINT id, UINT elapseMs) {
    if (control == nullptr) return false;
    // Killing first keeps at most one entry per control and id, and restarts the interval.
    KillTimer(control, id);
    auto entry = std::make_unique<TimerEntry>();
    entry->manager = this;
    entry->control = control;
    entry->id = id;
    // A zero interval is raised to 1 ms.
    entry->source = g_timeout_add(std::max<UINT>(1, elapseMs), &CPaintManagerUI::OnTimerSource, entry.get());
    m_timers.push_back(std::move(entry));
    return true;
}

bool CPaintManagerUI::KillTimer(CControlUI* control, UINT id) {
    for (auto it = m_timers.begin(); it != m_timers.end(); ++it) {
        // Only the first match is removed; SetTimer never leaves more than one.
        if ((*it)->control == control && (*it)->id == id) {
            g_source_remove((*it)->source);
            m_timers.erase(it);
            return true;
        }
    }
    return false;
}

void CPaintManagerUI::KillTimer(CControlUI* control) {
    for (auto it = m_timers.begin(); it != m_timers.end();) {
        if ((*it)->control == control) {
            g_source_remove((*it)->source);
            // erase returns the next iterator, so removing inside the loop skips nothing.
            it = m_timers.erase(it);
        } else {
            ++it;
        }
    }
}

void CPaintManagerUI::KillAllTimers() {
    for (auto& t : m_timers) g_source_remove(t->source);
    m_timers.clear();
}

bool CPaintManagerUI::HasTimer(CControlUI* control, UINT id) const {
    return std::any_of(m_timers.begin(), m_timers.end(),
                       [&](const auto& t) { return t->control == control && t->id == id; });
}

// ----------------------------------------------------------- notifications

void CPaintManagerUI::AddNotifier(INotifyUI* notifier) {
    // Duplicates are ignored, so a notifier gets each message once; the manager does not own
    // notifiers.
    if (std::find(m_notifiers.begin(), m_notifiers.end(), notifier) == m_notifiers.end())
        m_notifiers.push_back(notifier);
}

void CPaintManagerUI::RemoveNotifier(INotifyUI* notifier) {
    m_notifiers.erase(std::remove(m_notifiers.begin(), m_notifiers.end(), notifier), m_notifiers.end());
}

void CPaintManagerUI::SendNotify(CControlUI* control, const std::string& type, WPARAM wParam, LPARAM lParam) {
    TNotifyUI msg;
    msg.sType = type;
    msg.pSender = control;
    msg.wParam = wParam;
    msg.lParam = lParam;
    msg.dwTimestamp = static_cast<uint32_t>(g_get_monotonic_time() / 1000);
    SendNotify(msg);
}

void CPaintManagerUI::SendNotify(TNotifyUI& msg) {
    // Dispatch runs over a copy, so a notifier may add or remove notifiers from inside Notify
    // without breaking the loop.
    std::vector<INotifyUI*> notifiers = m_notifiers;
    for (INotifyUI* n : notifiers) n->Notify(msg);
}

// ---------------------------------------------------------------- painting

void CPaintManagerUI::Invalidate(const RECT& rc) {
    // Does nothing until the window has a host.
    if (m_window != nullptr && m_window->GetHost() != nullptr) m_window->GetHost()->Invalidate(rc);
}

void CPaintManagerUI::Invalidate() {
    const SIZE sz = GetClientSize();
    Invalidate(RECT{0, 0, sz.cx, sz.cy});
}

void CPaintManagerUI::UpdateLayout() {
    if (m_root == nullptr) return;
    const SIZE sz = GetClientSize();
    const RECT client{0, 0, sz.cx, sz.cy};
    // A size change or a flagged root relays out the whole tree; otherwise only visible controls
    // that flagged themselves are repositioned in place.
    if (!(m_root->GetPos() == client) || m_root->IsUpdateNeeded()) {
        m_root->SetPos(client, false);
        return;
    }
    m_root->ForEach([](CControlUI* c) {
        if (c->IsUpdateNeeded() && c->IsVisible()) c->SetPos(c->GetPos(), false);
    });
}

void CPaintManagerUI::Paint(cairo_t* cr, const RECT& rcPaint) {
    UpdateLayout();
    cairo_save(cr);
    // Clipping to rcPaint stops painting outside the damaged area; save and restore undo the clip
    // and operator afterwards.
    cairo_rectangle(cr, rcPaint.left, rcPaint.top, rcPaint.right - rcPaint.left, rcPaint.bottom - rcPaint.top);
    cairo_clip(cr);
    // SOURCE replaces whatever the surface held with opaque white; OVER is restored so controls
    // blend normally.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_rgba(cr, 1, 1, 1, 1);
    cairo_paint(cr);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    if (m_root != nullptr) m_root->DoPaint(cr, rcPaint, nullptr);
    // The popup paints after the tree, so it lies on top.
    if (m_popup != nullptr) m_popup->PaintPopup(cr, rcPaint);
    cairo_restore(cr);
}

// ------------------------------------------------------------------- input

void CPaintManagerUI::SetFocus(CControlUI* control) {
    if (control == m_focus) return;
    CControlUI* old = m_focus;
    // m_focus changes before KILLFOCUS goes out, so the old control already sees the new focus;
    // the check below skips SETFOCUS if that handler moved focus again.
    m_focus = control;
    if (old != nullptr) {
        TEventUI e;
        e.Type = UIEVENT_KILLFOCUS;
        e.pSender = old;
        old->Event(e);
    }
    if (control != nullptr && m_focus == control) {
        TEventUI e;
        e.Type = UIEVENT_SETFOCUS;
        e.pSender = control;
        control->Event(e);
    }
}

void CPaintManagerUI::SetPopup(CControlUI* control) {
    if (m_popup == control) return;
    CControlUI* old = m_popup;
    // m_popup is set before ClosePopup, so a SetPopup call made from inside ClosePopup returns at
    // the equality check.
    m_popup = control;
    if (old != nullptr) old->ClosePopup();
}

bool CPaintManagerUI::IsInCaption(POINT pt, CControlUI* hit) const {
    const SIZE sz = GetClientSize();
    const RECT& cap = m_rcCaption;
    // Caption left, top and bottom are client offsets, while right is an inset from the right
    // edge. With width 400 and caption {0,0,0,30}, x 0 to 399 and y 0 to 29 count.
    const bool inside = pt.x >= cap.left && pt.x < sz.cx - cap.right && pt.y >= cap.top && pt.y < cap.bottom;
    if (!inside) return false;
    // A control with a tab stop or cursor flag keeps presses even inside the caption.
    return hit == nullptr || (hit->GetControlFlags() & (UIFLAG_TABSTOP | UIFLAG_SETCURSOR)) == 0;
}

namespace {
TEventUI MakeMouseEvent(int type, CControlUI* sender, POINT pt, UINT keyState) {
    TEventUI e;
    e.Type = type;
    e.pSender = sender;
    e.ptMouse = pt;
    e.wKeyState = keyState;
    e.dwTimestamp = static_cast<uint32_t>(g_get_monotonic_time() / 1000);
    return e;
}
}  // namespace

void CPaintManagerUI::OnMouseMove(POINT pt, UINT keyState) {
    if (!m_inputEnabled) return;
    // While nothing is captured, moves over the popup's area go only to the popup and leave hover
    // unchanged.
    if (m_popup != nullptr && m_capture == nullptr && CDuiRect(m_popup->GetPopupRect()).Contains(pt)) {
        TEventUI e = MakeMouseEvent(UIEVENT_MOUSEMOVE, m_popup, pt, keyState);
        m_popup->DoPopupEvent(e);
        return;
    }
    CControlUI* hit = FindControl(pt);
    if (hit != m_hover) {
        CControlUI* old = m_hover;
        m_hover = hit;
        // Hover is updated before MOUSELEAVE is sent; MOUSEENTER is skipped if the leave handler
        // changed hover.
        if (old != nullptr) {
            TEventUI e = MakeMouseEvent(UIEVENT_MOUSELEAVE, old, pt, keyState);
            old->Event(e);
        }
        if (hit != nullptr && m_hover == hit) {
            TEventUI e = MakeMouseEvent(UIEVENT_MOUSEENTER, hit, pt, keyState);
            hit->Event(e);
        }
    }
    // A captured control gets every move, even outside its bounds.
    CControlUI* target = m_capture != nullptr ? m_capture : m_hover;
    if (target != nullptr) {
        TEventUI e = MakeMouseEvent(UIEVENT_MOUSEMOVE, target, pt, keyState);
        target->Event(e);
    }
}

bool CPaintManagerUI::OnMouseDown(POINT pt, UINT keyState, bool doubleClick) {
    if (!m_inputEnabled) return false;
    if (m_popup != nullptr) {
        if (CDuiRect(m_popup->GetPopupRect()).Contains(pt)) {
            TEventUI e = MakeMouseEvent(UIEVENT_BUTTONDOWN, m_popup, pt, keyState);
            m_popup->DoPopupEvent(e);
            return false;
        }
        // A press on the popup control itself, outside its list, falls through and reaches the
        // control as a normal press.
        if (!CDuiRect(m_popup->GetPos()).Contains(pt)) {
            // A press outside an open list only closes it.
            SetPopup(nullptr);
            return false;
        }
    }
    CControlUI* hit = FindControl(pt);
    // Returned before focus or capture change, so a caption drag leaves the controls untouched.
    if (IsInCaption(pt, hit)) return true;
    if (hit == nullptr) {
        SetFocus(nullptr);
        return false;
    }
    // An enabled tab-stop control takes focus; any other press clears focus unless it lands on the
    // control already focused.
    if (hit->IsEnabled() && (hit->GetControlFlags() & UIFLAG_TABSTOP)) SetFocus(hit);
    else if (m_focus != nullptr && m_focus != hit) SetFocus(nullptr);
    // Capture is set before the event, so moves and the release go to this control until mouse up.
    m_capture = hit;
    TEventUI e = MakeMouseEvent(doubleClick ? UIEVENT_DBLCLICK : UIEVENT_BUTTONDOWN, hit, pt, keyState);
    hit->Event(e);
    return false;
}

void CPaintManagerUI::OnMouseUp(POINT pt, UINT keyState) {
    if (!m_inputEnabled) {
        // Capture is released even while input is disabled, so it does not outlive the press.
        m_capture = nullptr;
        return;
    }
    // With a popup open and nothing captured, only releases inside the popup's area are delivered;
    // all others are dropped.
    if (m_popup != nullptr && m_capture == nullptr) {
        if (CDuiRect(m_popup->GetPopupRect()).Contains(pt)) {
            TEventUI e = MakeMouseEvent(UIEVENT_BUTTONUP, m_popup, pt, keyState);
            m_popup->DoPopupEvent(e);
        }
        return;
    }
    CControlUI* target = m_capture;
    // Capture is cleared before the event, so the handler already sees no capture.
    m_capture = nullptr;
    if (target != nullptr) {
        TEventUI e = MakeMouseEvent(UIEVENT_BUTTONUP, target, pt, keyState);
        target->Event(e);
    }
}

void CPaintManagerUI::OnMouseLeave() {
    // While a control holds capture it keeps hover, so leaving the window sends no MOUSELEAVE.
    if (m_hover != nullptr && m_capture == nullptr) {
        CControlUI* old = m_hover;
        m_hover = nullptr;
        TEventUI e = MakeMouseEvent(UIEVENT_MOUSELEAVE, old, POINT{-1, -1}, 0);
        old->Event(e);
    }
}

void CPaintManagerUI::OnScroll(POINT pt, bool up) {
    if (!m_inputEnabled) return;
    TEventUI e = MakeMouseEvent(UIEVENT_SCROLLWHEEL, nullptr, pt, 0);
    // wParam is 1 for up and 0 for down; scrolling never changes focus or hover.
    e.wParam = up ? 1 : 0;
    if (m_popup != nullptr && CDuiRect(m_popup->GetPopupRect()).Contains(pt)) {
        e.pSender = m_popup;
        m_popup->DoPopupEvent(e);
        return;
    }
    CControlUI* hit = FindControl(pt);
    if (hit == nullptr) return;
    e.pSender = hit;
    hit->Event(e);
}

void CPaintManagerUI::OnKeyDown(uint32_t key, UINT keyState) {
    if (!m_inputEnabled) return;
    TEventUI e;
    e.Type = UIEVENT_KEYDOWN;
    e.chKey = key;
    e.wKeyState = keyState;
    // An open popup takes every key, whatever has focus.
    if (m_popup != nullptr) {
        e.pSender = m_popup;
        m_popup->DoPopupEvent(e);
        return;
    }
    if (m_focus == nullptr) return;
    e.pSender = m_focus;
    m_focus->Event(e);
}

void CPaintManagerUI::OnChar(uint32_t codePoint) {
    // Characters go only to the focused control, never to the popup.
    if (!m_inputEnabled || m_focus == nullptr) return;
    TEventUI e;
    e.Type = UIEVENT_CHAR;
    e.pSender = m_focus;
    e.chKey = codePoint;
    m_focus->Event(e);
}

CursorKind CPaintManagerUI::CursorAt(POINT pt) const {
    if (m_popup != nullptr && CDuiRect(m_popup->GetPopupRect()).Contains(pt)) return CursorKind::Arrow;
    CControlUI* hit = FindControl(pt);
    return hit != nullptr ? hit->CursorAt(pt) : CursorKind::Arrow;
}

}  // namespace cvkit
