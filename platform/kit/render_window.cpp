/*
 * Renders a window offscreen. RenderWindow finds the window for the handle, creates an ARGB32
 * surface of its client size and has the window's paint manager paint the whole client rectangle
 * into it; RenderWindowToPng writes that surface to a file and destroys it.
 */
#include "platform/kit/render_window.h"

#include "platform/kit/window.h"

namespace cvkit {

cairo_surface_t* RenderWindow(HWND hwnd) {
    CWindowWnd* wnd = CWindowWnd::FromHandle(hwnd);
    if (wnd == nullptr || wnd->GetPaintManager() == nullptr) return nullptr;
    const SIZE sz = wnd->GetClientSize();
    // A zero or negative client size gives null instead of an empty surface.
    if (sz.cx <= 0 || sz.cy <= 0) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, sz.cx, sz.cy);
    cairo_t* cr = cairo_create(surface);
    wnd->GetPaintManager()->Paint(cr, RECT{0, 0, sz.cx, sz.cy});
    cairo_destroy(cr);
    // The flush finishes cairo's drawing before the pixels are read or written out.
    cairo_surface_flush(surface);
    return surface;
}

bool RenderWindowToPng(HWND hwnd, const std::string& path) {
    cairo_surface_t* surface = RenderWindow(hwnd);
    if (surface == nullptr) return false;
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

}  // namespace cvkit
