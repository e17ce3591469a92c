/*
 * Maps a snapshot of the window's tabs, progress and result state to a close-position code, or ""
 * when a needed control is missing.
 */
#include "ui/main_window/close_position.h"

std::string ClosePosition(const ClosePositionState& s) {
    if (!s.haveTabs) return "";
    if (s.mainTab == 1) {
        // On the running tab the bar's value picks the code: 0–64 gives close02, 65–69 gives
        // close04, and 70 or more gives close03.
        if (s.progress < 65) return "close02";
        if (s.progress < 70) return "close04";
        return "close03";
    }
    if (s.mainTab != 0) return "";
    if (s.pageTab == 0) return "close01";
    if (s.pageTab != 1) return "";
    if (s.failLayoutVisible) return "close05";
    return s.appLaunched ? "close07" : "close06";
}
