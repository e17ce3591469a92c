// Where the user was when the window closed: the close position reported to
// telemetry ("close01" .. "close07").
#pragma once

#include <string>

struct ClosePositionState {
    bool haveTabs = true;        // both tab layouts exist
    int mainTab = 0;             // 0 front/result, 1 running
    int pageTab = 0;             // 0 front, 1 result
    int progress = 0;            // the bar's value
    bool failLayoutVisible = false;
    bool appLaunched = false;
};

// "" when the state fits none of the positions (a control missing).
std::string ClosePosition(const ClosePositionState& state);
