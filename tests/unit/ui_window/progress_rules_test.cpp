// The window's rules that need no window: the bar's download span and
// percentage, the install creep period, the close positions and the failure
// advice link.
#include <gtest/gtest.h>

#include "ui/main_window/advice_url.h"
#include "ui/main_window/close_position.h"
#include "ui/main_window/progress_timers.h"

using namespace progress_rules;

// Without a toolkit the span is always {0,64}. With a toolkit, current -1 of 2 gives {0,32}, 0 of
// 1 gives {32,32}, 0 of 2 gives {32,16} and 1 of 2 gives {48,16}. Index 1 of 3 falls back to the
// default.
TEST(DownloadSpan, MainPackageAndToolkitShares) {
    struct Case {
        bool toolkit;
        int current, count, base, span;
    } cases[] = {
        {false, -1, 0, 0, 64}, {false, 0, 2, 0, 64},  // not a toolkit: always the whole download span
        {true, -1, 2, 0, 32},  {true, 0, 1, 32, 32}, {true, 0, 2, 32, 16},
        {true, 1, 2, 48, 16},  {true, 1, 3, 0, 64},  // other combinations keep the default
    };
    for (const auto& c : cases) {
        const Span s = DownloadSpan(c.toolkit, c.current, c.count);
        EXPECT_EQ(s.base, c.base) << c.toolkit << " " << c.current << "/" << c.count;
        EXPECT_EQ(s.span, c.span) << c.toolkit << " " << c.current << "/" << c.count;
    }
}

// The result is base plus done/total times span, truncated. For example, 50/100 of {48,16} gives
// 48 + 8 = 56. A total of 0 or a negative done gives 0.
TEST(DownloadPercent, TruncatesAndNeverGoesNegative) {
    EXPECT_EQ(DownloadPercent(0, 100, {0, 64}), 0);
    EXPECT_EQ(DownloadPercent(50, 100, {0, 64}), 32);
    EXPECT_EQ(DownloadPercent(99, 100, {0, 64}), 63);   // 63.36 truncated
    EXPECT_EQ(DownloadPercent(100, 100, {0, 64}), 64);
    EXPECT_EQ(DownloadPercent(50, 100, {48, 16}), 56);
    EXPECT_EQ(DownloadPercent(10, 0, {0, 64}), 0);      // total not known yet
    EXPECT_EQ(DownloadPercent(-10, 100, {0, 64}), 0);
}

// The formula is ((bytes / 71680) / 10) * 4. 716800 gives 10 / 10 * 4 = 4. 100 MiB gives 104857600
// / 71680 = 1462, then 146, then 584. Any result of 0 is raised to kMinimumTimerMs.
TEST(InstallCreep, PeriodGrowsWithThePackageAndSmallOnesGetTheMinimum) {
    EXPECT_EQ(InstallCreepPeriodMs(0), kMinimumTimerMs);
    EXPECT_EQ(InstallCreepPeriodMs(716799), kMinimumTimerMs);  // below 716800 the period is 0
    EXPECT_EQ(InstallCreepPeriodMs(716800), 4u);
    EXPECT_EQ(InstallCreepPeriodMs(100LL * 1024 * 1024), ((100LL * 1024 * 1024 / 71680) / 10) * 4);
}

// With a first argument of 1, the install creep keeps setting values up to 98 and stops at 100.
// The download creep with 0 sets values until 69 and stops at 70. With the other first arguments
// shown, both stop at once.
TEST(InstallCreep, BarRestsBelowTheEndUntilTheInstallHasEnded) {
    EXPECT_EQ(InstallCreep(1, 98), Tick::Set);
    EXPECT_EQ(InstallCreep(1, 100), Tick::Stop);
    EXPECT_EQ(InstallCreep(2, 80), Tick::Stop);
    EXPECT_EQ(DownloadCreep(0, 69), Tick::Set);
    EXPECT_EQ(DownloadCreep(0, 70), Tick::Stop);
    EXPECT_EQ(DownloadCreep(1, 66), Tick::Stop);
    // 99 before the install has ended starts the almost-done wait and leaves the bar at 98.
    EXPECT_EQ(ClassifySetProgress(99, 1), SetAction::StartAlmostDone);
    EXPECT_EQ(ClassifySetProgress(99, 2), SetAction::Show);
    EXPECT_EQ(ClassifySetProgress(0, 0), SetAction::StartConnectWait);
    EXPECT_EQ(ClassifySetProgress(100, 1), SetAction::Show);
}

// Each state maps to one close code from close01 to close07. A state whose first field is false
// gives an empty code.
TEST(ClosePosition, EveryPageAndProgressBand) {
    struct Case {
        ClosePositionState s;
        const char* code;
    } cases[] = {
        {{true, 0, 0, 0, false, false}, "close01"},
        {{true, 1, 0, 64, false, false}, "close02"},
        {{true, 1, 0, 67, false, false}, "close04"},
        {{true, 1, 0, 70, false, false}, "close03"},
        {{true, 0, 1, 100, true, false}, "close05"},
        {{true, 0, 1, 100, false, false}, "close06"},
        {{true, 0, 1, 100, false, true}, "close07"},
        {{false, 0, 0, 0, false, false}, ""},
    };
    for (const auto& c : cases) EXPECT_EQ(ClosePosition(c.s), c.code) << c.code;
}

// rnclid is the part of the name after its last underscore, with ".exe" removed, so
// "a_b_tag.x.exe" gives "tag.x". A name without an underscore leaves the URL unchanged, and an
// empty URL stays empty.
TEST(AdviceUrl, TagsTheUrlWithTheInstallerName) {
    EXPECT_EQ(AdviceUrl("https://d.example/p.exe", "LumoraPixelle_abc123.exe"),
              "https://d.example/p.exe?rnclid=abc123&package=LumoraPixelle_abc123.exe");
    EXPECT_EQ(AdviceUrl("https://d.example/p.exe", "a_b_tag.x.exe"),
              "https://d.example/p.exe?rnclid=tag.x&package=a_b_tag.x.exe");
    EXPECT_EQ(AdviceUrl("https://d.example/p.exe", "cv-installer"), "https://d.example/p.exe");
    EXPECT_EQ(AdviceUrl("", "a_b.exe"), "");
}
