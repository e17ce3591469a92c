// The GTK 3 host: one undecorated top-level window per kit window, painted
// with cairo in its "draw" handler, with mouse, wheel and key input passed
// to the kit, caption dragging, minimise, modal ownership and the folder
// chooser.
#pragma once

#include <memory>

#include "platform/kit/window_host.h"

namespace cvhost {

// Null when GTK cannot open a display.
std::unique_ptr<cvkit::IHostPlatform> MakeGtkPlatform();

}  // namespace cvhost
