// The main window's custom messages. Background threads post them; the window
// handles them on its own thread. All carry lParam 0.
#pragma once

#include <cstdint>

namespace cvmsg {

constexpr unsigned WM_CLEAR_APP_DATA = 0xB7F;
constexpr unsigned WM_DOWNLOAD_FAILED = 0xB80;         // wParam: failure kind
constexpr unsigned WM_INSTALL_FINISHED_QUIET = 0xB81;
constexpr unsigned WM_DOWNLOAD_COMPLETE = 0xB82;
constexpr unsigned WM_INSTALL_RUNNING = 0xB83;
constexpr unsigned WM_INSTALL_TIMEOUT = 0xB84;
constexpr unsigned WM_INSTALL_SUCCEEDED = 0xB85;
constexpr unsigned WM_PACKAGE_CHECK_FAILED = 0xB86;
constexpr unsigned WM_SET_PROGRESS = 0xB88;            // wParam: percent
constexpr unsigned WM_AUTO_START_APP = 0xB89;
constexpr unsigned WM_BANNER_READY = 0xB8A;
constexpr unsigned WM_CHECK_INSTALL_PATH = 0xB8B;

}  // namespace cvmsg

// Where a background thread posts its messages: the window gives one that
// posts into its message loop; tests give one that records.
class IInstallMessageSink {
public:
    virtual ~IInstallMessageSink() = default;
    // Must not block and may be called from any thread.
    virtual void Post(unsigned msg, uintptr_t wParam = 0) = 0;
};
