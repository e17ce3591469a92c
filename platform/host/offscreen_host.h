// The offscreen host: windows without a display. They keep their position,
// size, visibility and pending repaint area; their content is painted on
// request (RenderWindow). Input comes from the same entry points the GTK
// host calls, so a program runs headless through the same code.
#pragma once

#include <memory>

#include "platform/kit/window_host.h"

namespace cvhost {

std::unique_ptr<cvkit::IHostPlatform> MakeOffscreenPlatform();

}  // namespace cvhost
