// The progress rules of the main window, apart from the window so that they
// can be read (and checked) on their own: how the download percentage maps
// onto the bar, how fast the bar creeps while the product installs, and what
// each creep tick does.
#pragma once

#include <cstdint>

namespace progress_rules {

// Where the download of one package lies on the bar: 0..64 for the main
// package; a toolkit shares the span with its sub-programs.
struct Span {
    int base = 0;
    int span = 64;
};
// currentSubProgram: -1 = the main package, else the sub-program's index.
Span DownloadSpan(bool toolkit, int currentSubProgram, int subProgramCount);

// The bar value for a download state: truncated, 0 when negative or when the
// total is not known.
int DownloadPercent(int64_t downloaded, int64_t total, Span span);

// Period of the install creep timer: the bigger the package, the slower the
// bar moves from 70 towards 98. A period of 0 becomes the system minimum.
constexpr unsigned kMinimumTimerMs = 10;
unsigned InstallCreepPeriodMs(int64_t totalDownloadedBytes);

// What a creep tick does.
enum class Tick { Set, Stop };
// Timer 1920: +1 while the install has not started and the value stays below 70.
Tick DownloadCreep(int installPhase, int next);
// Timer 1921: +1 while the install runs and the value stays below 100.
Tick InstallCreep(int installPhase, int next);

// What SetProgress(n) does with the label and the timers.
enum class SetAction {
    StartConnectWait,   // n = 0: the wait texts start, the bar is left alone
    StartAlmostDone,    // n = 99 before the install has ended: the bar rests
    Show,               // any other value: label and bar show n
};
SetAction ClassifySetProgress(int n, int installPhase);

}  // namespace progress_rules
