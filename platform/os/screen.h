// The size of the screen the installer shows on, standing in for the monitor
// and display-settings queries. X11 is asked through libX11 loaded at run time,
// so a host without a display (or without the library) simply has no screen.
#pragma once

namespace cvos {

struct ScreenInfo {
    bool available = false;
    int width = 0;    // pixels of the display mode
    int height = 0;
    double scale = 1.0;  // device pixels per layout pixel (GDK_SCALE, else 1)
};

ScreenInfo QueryScreen();

}  // namespace cvos
