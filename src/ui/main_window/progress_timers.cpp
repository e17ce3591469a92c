/*
 * These are pure functions that turn install state into bar values and timer decisions without
 * touching the window. DownloadSpan picks the bar slice a package's download fills and
 * DownloadPercent scales bytes into it. InstallCreepPeriodMs sets how fast the install creep
 * moves, and the Tick and SetAction helpers decide each tick and each SetProgress call.
 */
#include "ui/main_window/progress_timers.h"

namespace progress_rules {

Span DownloadSpan(bool toolkit, int currentSubProgram, int subProgramCount) {
    if (!toolkit) return {0, 64};
    const int c = currentSubProgram;
    const int m = subProgramCount;
    if (c == -1) return {0, 32};
    // Toolkit slices are: main 0–32, a single sub-program 32–64, two sub-programs 32–48 and 48–64;
    // any other combination falls back to 0–64.
    if (c == 0 && m == 1) return {32, 32};
    if (c == 0 && m == 2) return {32, 16};
    if (c == 1 && m == 2) return {48, 16};
    return {0, 64};
}

int DownloadPercent(int64_t downloaded, int64_t total, Span span) {
    if (total <= 0) return 0;
    // Example: 50 of 200 bytes in {48,16} gives 0.25*16+48 = 52.
    const float value = static_cast<float>(downloaded) / static_cast<float>(total) * static_cast<float>(span.span) +
                        static_cast<float>(span.base);
    const int percent = static_cast<int>(value);
    return percent < 0 ? 0 : percent;
}

unsigned InstallCreepPeriodMs(int64_t totalDownloadedBytes) {
    // Example: 71,680,000 bytes gives 1000, then 100, then 400 ms; totals under 716,800 bytes give
    // 0, which becomes kMinimumTimerMs.
    const int64_t period = ((totalDownloadedBytes / 71680) / 10) * 4;
    if (period <= 0) return kMinimumTimerMs;
    if (period > 0x7FFFFFFF) return 0x7FFFFFFF;
    return static_cast<unsigned>(period);
}

Tick DownloadCreep(int installPhase, int next) { return installPhase < 1 && next < 70 ? Tick::Set : Tick::Stop; }

Tick InstallCreep(int installPhase, int next) { return installPhase < 2 && next < 100 ? Tick::Set : Tick::Stop; }

SetAction ClassifySetProgress(int n, int installPhase) {
    if (n == 0) return SetAction::StartConnectWait;
    if (n == 99 && installPhase < 2) return SetAction::StartAlmostDone;
    return SetAction::Show;
}

}  // namespace progress_rules
