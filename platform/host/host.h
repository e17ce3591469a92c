// Chooses the window host at start: GTK 3 when a display can be opened,
// offscreen otherwise. The rest of the program only talks to the kit.
#pragma once

#include <string>

namespace cvhost {

enum class HostKind { Auto, Gtk, Offscreen };

// Installs the host platform into the kit (call once, on the UI thread,
// before the first window). Auto takes GTK when $DISPLAY or
// $WAYLAND_DISPLAY is set and GTK starts, otherwise offscreen; the
// environment variable CV_KIT_HOST ("gtk" or "offscreen") overrides Auto.
// Returns the name of the host chosen ("gtk" or "offscreen").
std::string InitHost(HostKind kind = HostKind::Auto);

// Offscreen only: the answer its folder dialog gives ("" = cancelled).
void SetOffscreenFolderAnswer(const std::string& path);

}  // namespace cvhost
