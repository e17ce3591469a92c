/*
 * Tests OS naming and version helpers with a FakeWindows installed as the OsFacts source. The test
 * sets fields that decide the NT numbers, the older system version query and the 64-bit flag,
 * while build numbers come from a sandboxed registry. GetOsVersionName names 6.3 and 10.0 from the
 * NT numbers and sends other NT numbers to the older major/minor query. For 10.0 it reads the
 * registry build to tell Windows 11 apart. SetUp must install the fake before any call, and
 * TearDown removes it so that tests without the fixture see the real facts.
 */
#include <gtest/gtest.h>

#include "platform/os/os_facts.h"
#include "platform/os/registry.h"
#include "registry_sandbox.h"
#include "util/function_impl.h"

namespace {

const char* const kWowKey = "SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion";
const char* const kKey = "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion";

// Each override returns its public field unchanged, so a test changes the answer just by assigning
// nt, system or is64 before the call.
class FakeWindows : public cvos::OsFacts {
public:
    cvos::NtVersionNumbers nt;
    cvos::SystemVersionInfo system;
    bool is64 = false;
    cvos::NtVersionNumbers NtVersion() const override { return nt; }
    cvos::SystemVersionInfo SystemVersion() const override { return system; }
    std::string CurrentSystemName() const override { return "Windows 10"; }
    bool Is64BitSystem() const override { return is64; }
};

class OsVersion : public ::testing::Test {
protected:
    void SetUp() override { cvos::SetOsFactsForTesting(&fake_); }
    void TearDown() override { cvos::SetOsFactsForTesting(nullptr); }
    void SetBuild(const char* key, const char* name, const char* build) {
        ASSERT_TRUE(cvos::RegistryWriteString(cvos::RegistryHive::LocalMachine, key, name, build));
    }

    cvtest::RegistrySandbox registry_;
    FakeWindows fake_;
};

// Version numbers run from 0 for NT 4.0 and 95 up to 8 for Windows 8. The workstation flag
// separates client names from server names. At 5.2 a workstation with amd64 is XP x64, while r2 on
// a server adds "R2". For example, {5,2, workstation, no amd64} gives "Windows Server 2003".
TEST_F(OsVersion, OldSystemsByMajorAndMinor) {
    struct Case {
        uint32_t major, minor;
        bool nt, workstation, amd64, r2;
        float version;
        const char* name;
    } cases[] = {
        {4, 0, true, true, false, false, 0, "Windows NT 4.0"},
        {4, 0, false, true, false, false, 0, "Windows 95"},
        {4, 10, false, true, false, false, 1, "Windows 98"},
        {4, 90, false, true, false, false, 2, "Microsoft Windows Me"},
        {5, 0, true, true, false, false, 3, "Windows 2000"},
        {5, 1, true, true, false, false, 4, "Windows XP"},
        {5, 2, true, true, true, false, 5, "Windows XP Professional x64 Edition"},
        {5, 2, true, true, false, false, 5, "Windows Server 2003"},
        {5, 2, true, false, true, false, 5, "Windows Server 2003"},
        {5, 2, true, false, false, true, 5, "Windows Server 2003 R2"},
        {6, 0, true, true, false, false, 6, "Windows Vista"},
        {6, 0, true, false, false, false, 6, "Windows Server 2008"},
        {6, 1, true, true, false, false, 7, "Windows 7"},
        {6, 1, true, false, false, false, 7, "Windows Server 2008 R2"},
        {6, 2, true, true, false, false, 8, "Windows 8"},
        {6, 2, true, false, false, false, 8, "Windows Server 2012"},
    };
    for (const auto& c : cases) {
        // The braces follow the field order available, major, minor, nt, workstation, amd64, r2.
        fake_.system = {true, c.major, c.minor, c.nt, c.workstation, c.amd64, c.r2};
        float version = -1;
        EXPECT_EQ(FuntionImpl::GetOsVersionName(version), c.name) << c.major << "." << c.minor;
        EXPECT_FLOAT_EQ(version, c.version) << c.major << "." << c.minor;
    }
}

// Majors 3 and 7 give "Error". Known majors with an unknown minor (6.3, 5.7) give an empty name,
// as does unavailable info, and the version stays -1 in every case.
TEST_F(OsVersion, UnknownNumbersLeaveTheVersionAlone) {
    struct Case {
        bool available;
        uint32_t major, minor;
        const char* name;
    } cases[] = {
        {true, 3, 51, "Error"}, {true, 7, 0, "Error"}, {true, 6, 3, ""}, {true, 5, 7, ""}, {false, 6, 1, ""},
    };
    for (const auto& c : cases) {
        // Resetting to {} keeps flags from the previous case from leaking into this one.
        fake_.system = {};
        fake_.system.available = c.available;
        fake_.system.major = c.major;
        fake_.system.minor = c.minor;
        float version = -1;
        EXPECT_EQ(FuntionImpl::GetOsVersionName(version), c.name) << c.major << "." << c.minor;
        EXPECT_FLOAT_EQ(version, -1) << c.major << "." << c.minor;
    }
}

// NT 6.3 maps to 8.1f and NT 10.0 maps to 10. Other NT numbers such as 6.1 are named by the older
// query.
TEST_F(OsVersion, NtNumbersNameWindows81And10) {
    fake_.nt = {true, 6, 3};
    float version = 0;
    EXPECT_EQ(FuntionImpl::GetOsVersionName(version), "Windows 8.1");
    EXPECT_FLOAT_EQ(version, 8.1f);
    fake_.nt = {true, 10, 0};
    EXPECT_EQ(FuntionImpl::GetOsVersionName(version), "Windows 10");
    EXPECT_FLOAT_EQ(version, 10);
    // Other NT numbers fall through to the older query.
    fake_.nt = {true, 6, 1};
    fake_.system = {true, 6, 1, true, true, false, false};
    EXPECT_EQ(FuntionImpl::GetOsVersionName(version), "Windows 7");
    EXPECT_FLOAT_EQ(version, 7);
}

// The build is taken from CurrentBuild or CurrentBuildNumber, in the normal or the WOW6432Node
// key. 22000 is the first Windows 11 build, so 21999 stays 10, and text that is not a number never
// counts as 11.
TEST_F(OsVersion, Build22000AndLaterIsWindows11EvenWhenNtSays10) {
    fake_.nt = {true, 10, 0};
    struct Case {
        const char* key;
        const char* value;
        const char* build;
        bool eleven;
    } cases[] = {
        {kKey, "CurrentBuild", "22000", true},
        {kKey, "CurrentBuild", "21999", false},
        {kKey, "CurrentBuildNumber", "22621", true},
        {kWowKey, "CurrentBuild", "22631", true},
        {kKey, "CurrentBuild", "not a number", false},
    };
    for (const auto& c : cases) {
        // A fresh sandbox per case keeps earlier build values from being found.
        cvtest::RegistrySandbox fresh;
        SetBuild(c.key, c.value, c.build);
        EXPECT_EQ(FuntionImpl::IsWindows11(), c.eleven) << c.key << " " << c.value << "=" << c.build;
        float version = 0;
        EXPECT_EQ(FuntionImpl::GetOsVersionName(version), c.eleven ? "Windows 11" : "Windows 10") << c.build;
        EXPECT_FLOAT_EQ(version, c.eleven ? 11 : 10);
    }
}

// When the WOW6432Node key exists it is the only one read, so a build of 22000 in the other key is
// ignored. A build written there as a number is not read either.
TEST_F(OsVersion, OnlyTheFirstKeyThatExistsIsAskedForTheBuild) {
    SetBuild(kWowKey, "ProductName", "x");  // the 32-bit view exists but has no build
    SetBuild(kKey, "CurrentBuild", "22000");
    EXPECT_FALSE(FuntionImpl::IsWindows11());
    EXPECT_TRUE(cvos::RegistryWriteValue(cvos::RegistryHive::LocalMachine, kWowKey, "CurrentBuild", Json::Value(22000)));
    EXPECT_FALSE(FuntionImpl::IsWindows11()) << "a build stored as a number is not a string value";
}

// IsWow64 reports the system's 64-bit flag, whatever the bitness of this process.
TEST_F(OsVersion, SixtyFourBitFollowsTheSystem) {
    fake_.is64 = false;
    EXPECT_FALSE(FuntionImpl::IsWow64());
    fake_.is64 = true;
    EXPECT_TRUE(FuntionImpl::IsWow64());
}

// Without the fake, the real facts answer. An empty sandbox has no build value, so the name is the
// system's own and never "Windows 11", with version 10.
TEST(OsVersionOnLinux, CurrentSystemWithItsOwnName) {
    cvtest::RegistrySandbox registry;
    float version = 0;
    std::string name = FuntionImpl::GetOsVersionName(version);
    EXPECT_FLOAT_EQ(version, 10);
    EXPECT_EQ(name, cvos::GetOsFacts().CurrentSystemName());
    EXPECT_FALSE(name.empty());
    EXPECT_NE(name, "Windows 11");
}

// Without DISPLAY the scale is 1.0 and both sizes are overwritten with 0. DISPLAY is put back only
// if it had a non-empty value.
TEST(ScreenScale, WithoutADisplayTheSizeIsUnknownAndNothingIsScaled) {
    std::string saved = getenv("DISPLAY") ? getenv("DISPLAY") : "";
    unsetenv("DISPLAY");
    int w = -1, h = -1;
    EXPECT_EQ(FuntionImpl::GetScreenScale(w, h), 1.0);
    EXPECT_EQ(w, 0);
    EXPECT_EQ(h, 0);
    if (!saved.empty()) setenv("DISPLAY", saved.c_str(), 1);
}

}  // namespace
