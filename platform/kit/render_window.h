// Paints a window's whole client area into a picture (the render tool, the
// offscreen host's snapshots and tests), whatever host shows the window.
#pragma once

#include <cairo.h>

#include <string>

#include "platform/kit/ui_types.h"

namespace cvkit {

// An ARGB32 surface of the client size (caller destroys it), or null.
cairo_surface_t* RenderWindow(HWND hwnd);
bool RenderWindowToPng(HWND hwnd, const std::string& path);

}  // namespace cvkit
