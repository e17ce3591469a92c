/*
 * Tests three things. The first is how dotted version text is split into numbers. The second is
 * how the required .NET Framework version is read from a folder's NetFrameCheck.db file. The third
 * is whether the check is shown, which compares that requirement with the Version string stored
 * under the NDP v4 Client registry key. Each fixture test gets a fresh temp folder and a sandboxed
 * registry, so the db files and registry values one test writes never reach another. WriteDb and
 * SetLocal must run before the function under test, which reads its inputs when called.
 */
#include <gtest/gtest.h>

#include "child_process.h"
#include "platform/os/registry.h"
#include "platform/os/resource_archive.h"
#include "registry_sandbox.h"
#include "util/function_impl.h"

namespace {

// SetLocal writes under this key, and GetNetFrameworkVersion reads the "Version" value from the
// same path.
const char* const kNdpKey = "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client";

// Each piece is the leading digits of one dot-separated part, or 0 when there are none. Parts past
// the fourth are dropped. For example, " 4x.6b" yields 4, 6, 0, 0 because the letters end each
// number.
TEST(VersionNumbers, LeadingIntegersOfUpToFourPieces) {
    struct Case {
        const char* text;
        int n[4];
    } cases[] = {
        {"4.8.09032", {4, 8, 9032, 0}},
        {"4.7.03062\n", {4, 7, 3062, 0}},
        {"1.2.3.4.5", {1, 2, 3, 4}},
        {" 4x.6b", {4, 6, 0, 0}},
        {"", {0, 0, 0, 0}},
        {"..7", {0, 0, 7, 0}},
    };
    for (const auto& c : cases) {
        // Prefilling with 9 shows that every one of the four slots is written, even for empty
        // text.
        int out[4] = {9, 9, 9, 9};
        FuntionImpl::ParseVersionNumbers(c.text, out);
        for (int i = 0; i < 4; ++i) EXPECT_EQ(out[i], c.n[i]) << c.text << " piece " << i;
    }
}

class NetFrameCheck : public ::testing::Test {
protected:
    void SetUp() override { folder_ = cvtest::MakeTempFolder("netfx"); }
    void WriteDb(const std::string& text) { ASSERT_TRUE(cvos::WriteWholeFile(folder_ + "/NetFrameCheck.db", text)); }
    void SetLocal(const std::string& version) {
        ASSERT_TRUE(cvos::RegistryWriteString(cvos::RegistryHive::LocalMachine, kNdpKey, "Version", version));
    }

    // While the fixture lives, the sandbox points the registry store at its own temp files, so
    // SetLocal never touches a shared store.
    cvtest::RegistrySandbox registry_;
    std::string folder_;
};

// The value is everything after "NetFrameworkVersion=" on its line inside [Settings], line end
// included. The same key in a later [Text] section is ignored, and a trailing slash on the folder
// reaches the same file.
TEST_F(NetFrameCheck, RequiredVersionIsReadFromTheSettingsSection) {
    WriteDb("; product check\n[Settings]\nTitle=Check\nNetFrameworkVersion=4.8\n[Text]\nNetFrameworkVersion=9.9\n");
    EXPECT_EQ(FuntionImpl::ReadRequiredNetFrameworkVersion(folder_), "4.8\n") << "the rest of the line, line end included";
    EXPECT_EQ(FuntionImpl::ReadRequiredNetFrameworkVersion(folder_ + "/"), "4.8\n");
}

// A BOM is skipped and CR LF comes back as "\n". The key must match exactly, case and blanks
// included. A section header other than [Settings] met first ends the search, and a missing file
// gives an empty result.
TEST_F(NetFrameCheck, RequiredVersionEdgeCases) {
    struct Case {
        const char* text;
        const char* need;
    } cases[] = {
        {"NetFrameworkVersion=4.8\n", ""},                                   // outside the section
        {"[Text]\n[Settings]\nNetFrameworkVersion=4.8\n", ""},               // the search ended first
        {"\xEF\xBB\xBF[Settings]\r\nNetFrameworkVersion=4.6.2\r\n", "4.6.2\n"},  // BOM and CR LF
        {"[Settings]\nnetframeworkversion=4.8\n", ""},                       // the key is compared exactly
        {"[Settings]\n=4.8\nNetFrameworkVersion=4.5", "4.5"},               // no line end at the end
        {"[Settings]\nNetFrameworkVersion = 4.8\n", ""},                     // blanks are part of the key
        {"", ""},
    };
    for (const auto& c : cases) {
        WriteDb(c.text);
        EXPECT_EQ(FuntionImpl::ReadRequiredNetFrameworkVersion(folder_), c.need) << c.text;
    }
    EXPECT_EQ(FuntionImpl::ReadRequiredNetFrameworkVersion(folder_ + "/missing"), "");
}

TEST_F(NetFrameCheck, ShowsOnlyWhenTheMachineHasAnOlderFramework) {
    struct Case {
        const char* need;
        const char* local;  // nullptr: no framework in the registry
        bool show;
    } cases[] = {
        {"4.8", "4.7.03062", true},
        {"4.6.2", "4.8.09032", false},
        {"4.8", "4.8", false},
        {"4.8.0.1", "4.8", true},
        {"4.5", nullptr, true},
    };
    for (const auto& c : cases) {
        // A fresh sandbox per case means the case without a local framework never sees a Version
        // left by an earlier case.
        cvtest::RegistrySandbox fresh;
        WriteDb(std::string("[Settings]\nNetFrameworkVersion=") + c.need + "\n");
        if (c.local) SetLocal(c.local);
        EXPECT_EQ(FuntionImpl::WillShowNetFrameCheck(folder_), c.show) << c.need << " on " << (c.local ? c.local : "none");
    }
}

// Without a NetFrameCheck.db there is no requirement, so even framework 1.0 does not trigger the
// check.
TEST_F(NetFrameCheck, NoRequirementFileMeansNoCheck) {
    SetLocal("1.0");
    EXPECT_FALSE(FuntionImpl::WillShowNetFrameCheck(folder_));
}

// Only a string value counts: both a missing value and the number 48 give an empty version.
TEST_F(NetFrameCheck, InstalledVersionMustBeAString) {
    EXPECT_EQ(FuntionImpl::GetNetFrameworkVersion(), "");
    SetLocal("4.8.09032");
    EXPECT_EQ(FuntionImpl::GetNetFrameworkVersion(), "4.8.09032");
    ASSERT_TRUE(cvos::RegistryWriteValue(cvos::RegistryHive::LocalMachine, kNdpKey, "Version", Json::Value(48)));
    EXPECT_EQ(FuntionImpl::GetNetFrameworkVersion(), "");
}

}  // namespace
