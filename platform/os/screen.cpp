/*
 * Reports the X11 screen size by loading libX11 with dlopen and calling five of its entry points.
 * A missing DISPLAY, library, symbol or connection each returns the default ScreenInfo with
 * available false. The scale is filled in only after a display was opened.
 */
#include "screen.h"

#include <dlfcn.h>

#include <cstdlib>
#include <memory>

namespace cvos {
namespace {

// The few Xlib entry points we need; Display is opaque to us.
using OpenDisplayFn = void* (*)(const char*);
using CloseDisplayFn = int (*)(void*);
using DefaultScreenFn = int (*)(void*);
using DisplaySizeFn = int (*)(void*, int);

// Used as the deleter, so dlclose runs on every return path after a successful dlopen.
struct LibraryCloser {
    void operator()(void* h) const { if (h) dlclose(h); }
};

double ScaleFromEnvironment() {
    const char* v = std::getenv("GDK_SCALE");
    if (!v || !*v) return 1.0;
    // Only whole numbers count: "2" gives 2, "1.5" gives 1, and "0", negative or non-numeric text
    // gives 1.0.
    int s = std::atoi(v);
    return s >= 1 ? static_cast<double>(s) : 1.0;
}

}  // namespace

ScreenInfo QueryScreen() {
    ScreenInfo info;
    const char* display = std::getenv("DISPLAY");
    if (!display || !*display) return info;
    std::unique_ptr<void, LibraryCloser> lib(dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL));
    if (!lib) return info;
    auto open = reinterpret_cast<OpenDisplayFn>(dlsym(lib.get(), "XOpenDisplay"));
    auto close = reinterpret_cast<CloseDisplayFn>(dlsym(lib.get(), "XCloseDisplay"));
    auto screen = reinterpret_cast<DefaultScreenFn>(dlsym(lib.get(), "XDefaultScreen"));
    auto width = reinterpret_cast<DisplaySizeFn>(dlsym(lib.get(), "XDisplayWidth"));
    auto height = reinterpret_cast<DisplaySizeFn>(dlsym(lib.get(), "XDisplayHeight"));
    if (!open || !close || !screen || !width || !height) return info;
    void* dpy = open(display);
    if (!dpy) return info;
    int s = screen(dpy);
    info.width = width(dpy, s);
    info.height = height(dpy, s);
    // The display is closed here, before the library is unloaded by lib's destructor at return.
    close(dpy);
    info.available = info.width > 0 && info.height > 0;
    info.scale = ScaleFromEnvironment();
    return info;
}

}  // namespace cvos
