/*
 * Tests the OS facts layer: the PRETTY_NAME parser for os-release text, the 64-bit machine-name
 * check, the values GetOsFacts reports on Linux, the test override of those facts, and the screen
 * query with no display.
 */
#include <gtest/gtest.h>

#include "platform/os/os_facts.h"
#include "platform/os/screen.h"

namespace {

// Double or single quotes are stripped and a CRLF end is dropped; the key must be PRETTY_NAME
// itself, so XPRETTY_NAME gives "".
TEST(OsRelease, PrettyNameIsTakenWithoutQuotes) {
    struct Case {
        const char* text;
        const char* name;
    } cases[] = {
        {"NAME=\"Debian GNU/Linux\"\nPRETTY_NAME=\"Debian GNU/Linux 12 (bookworm)\"\n", "Debian GNU/Linux 12 (bookworm)"},
        {"PRETTY_NAME='Alpine Linux v3.19'\r\n", "Alpine Linux v3.19"},
        {"PRETTY_NAME=Plain\n", "Plain"},
        {"NAME=NoPretty\n", ""},
        {"", ""},
        {"XPRETTY_NAME=\"wrong\"\n", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(cvos::OsReleasePrettyName(c.text), c.name) << c.text;
}

TEST(OsRelease, SixtyFourBitMachines) {
    EXPECT_TRUE(cvos::IsMachine64Bit("x86_64"));
    EXPECT_TRUE(cvos::IsMachine64Bit("aarch64"));
    EXPECT_FALSE(cvos::IsMachine64Bit("i686"));
    EXPECT_FALSE(cvos::IsMachine64Bit("armv7l"));
    EXPECT_FALSE(cvos::IsMachine64Bit(""));
}

TEST(OsFacts, LinuxCountsAsACurrentSystem) {
    const cvos::OsFacts& facts = cvos::GetOsFacts();
    // On Linux the NT version is expected to be reported as available and equal to 10.0.
    auto nt = facts.NtVersion();
    EXPECT_TRUE(nt.available);
    EXPECT_EQ(nt.major, 10u);
    EXPECT_EQ(nt.minor, 0u);
    EXPECT_FALSE(facts.CurrentSystemName().empty());
#if defined(__x86_64__) || defined(__aarch64__)
    EXPECT_TRUE(facts.Is64BitSystem());
#endif
}

class FakeFacts : public cvos::OsFacts {
public:
    cvos::NtVersionNumbers NtVersion() const override { return {}; }
    cvos::SystemVersionInfo SystemVersion() const override { return {}; }
    std::string CurrentSystemName() const override { return "Fake OS"; }
    bool Is64BitSystem() const override { return false; }
};

TEST(OsFacts, TestFactsReplaceTheLinuxOnesUntilRemoved) {
    FakeFacts fake;
    cvos::SetOsFactsForTesting(&fake);
    EXPECT_EQ(cvos::GetOsFacts().CurrentSystemName(), "Fake OS");
    // Reset before fake leaves scope, so GetOsFacts never returns a destroyed object.
    cvos::SetOsFactsForTesting(nullptr);
    EXPECT_NE(cvos::GetOsFacts().CurrentSystemName(), "Fake OS");
}

TEST(Screen, NoDisplayGivesNoScreenAndNoScaling) {
    std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    cvos::ScreenInfo info = cvos::QueryScreen();
    EXPECT_FALSE(info.available);
    EXPECT_EQ(info.width, 0);
    EXPECT_EQ(info.height, 0);
    EXPECT_EQ(info.scale, 1.0);
    // Restored only when it was non-empty; a DISPLAY that was unset stays unset.
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
