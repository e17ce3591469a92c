/*
 * Picks and installs the kit's host platform, trying GTK first and falling back to the offscreen
 * host.
 */
#include <cstdlib>
#include <cstring>

#include "platform/host/gtk_host.h"
#include "platform/host/host.h"
#include "platform/host/offscreen_host.h"
#include "platform/os/debug_output.h"

namespace cvhost {

std::string InitHost(HostKind kind) {
    if (kind == HostKind::Auto) {
        const char* forced = std::getenv("CV_KIT_HOST");
        // CV_KIT_HOST counts only when kind is Auto, and a value other than the two names leaves
        // Auto in effect.
        if (forced != nullptr && std::strcmp(forced, "offscreen") == 0) kind = HostKind::Offscreen;
        else if (forced != nullptr && std::strcmp(forced, "gtk") == 0) kind = HostKind::Gtk;
    }
    if (kind != HostKind::Offscreen) {
        const bool display = std::getenv("DISPLAY") != nullptr || std::getenv("WAYLAND_DISPLAY") != nullptr;
        // An explicit Gtk request tries GTK even with no display variable set; if GTK fails to
        // start, both paths end offscreen.
        if (display || kind == HostKind::Gtk) {
            if (auto gtk = MakeGtkPlatform()) {
                cvkit::SetHostPlatform(std::move(gtk));
                return "gtk";
            }
            cvos::OutputDebugString("cvhost: no display could be opened; running offscreen");
        }
    }
    cvkit::SetHostPlatform(MakeOffscreenPlatform());
    return "offscreen";
}

}  // namespace cvhost
