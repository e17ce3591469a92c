// The worker's choice of download URL (variant link probes against the
// package host) and of the install folder for 32-bit packages.
#include <cstdlib>
#include <filesystem>

#include "install_fixture.h"
#include "platform/os/os_facts.h"
#include "platform/os/special_folders.h"

namespace cvtest {
namespace {

// Windows 8.1 on a 64-bit machine: the branch of older systems.
class Windows81Facts : public cvos::OsFacts {
public:
    // Both version sources report 6.3 on a 64-bit machine, so whichever one the worker reads, it
    // sees the same older system.
    cvos::NtVersionNumbers NtVersion() const override { return {true, 6, 3}; }
    cvos::SystemVersionInfo SystemVersion() const override {
        cvos::SystemVersionInfo i;
        i.available = true;
        i.major = 6;
        i.minor = 3;
        i.amd64 = true;
        return i;
    }
    std::string CurrentSystemName() const override { return "Windows 8.1"; }
    bool Is64BitSystem() const override { return true; }
};

// One row of the URL-choice table; the test body derives the expected download URL, the expected
// probe line and whether a "UrlUsed change to" line must appear from these fields alone.
struct ProbeCase {
    const char* name;
    int department;
    bool oldWindows;         // run with the Windows 8.1 facts
    const char* variant;     // the candidate on top (probed when it matches)
    bool variantExists;      // else the host answers 404
    int faultStatus;         // a status the host answers for the variant (0 = none)
    bool fallback;           // a second candidate exists below the variant
    const char* probeLog;    // the probe's log line ("" = no probe)
    bool dropped;            // the variant was replaced by the fallback
};

// Each case may install an OS-facts override that points at a local object in the test body, so
// TearDown clears it before the base teardown and no later test sees Windows 8.1.
class VariantLinkProbeTest : public InstallFlowTest, public ::testing::WithParamInterface<ProbeCase> {
protected:
    void TearDown() override {
        cvos::SetOsFactsForTesting(nullptr);
        InstallFlowTest::TearDown();
    }
};

TEST_P(VariantLinkProbeTest, ChoosesTheUrl) {
    const ProbeCase& c = GetParam();
    Windows81Facts old;
    // The override is only set for old-Windows cases; every other case runs on the host's real
    // facts.
    if (c.oldWindows) cvos::SetOsFactsForTesting(&old);
    // The DemoSetup package is always published, so only the variant's presence varies between
    // cases.
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    if (c.variantExists) PublishPackage(c.variant, Signer::Trusted);
    // A fault makes the host answer the variant's path with this status even though the file
    // exists, as in the 403 case.
    if (c.faultStatus) {
        Json::Value fault;
        fault["path"] = std::string("/packages/") + c.variant;
        fault["status"] = c.faultStatus;
        services_->SetFault(fault);
    }
    // The product file's URL is the bottom candidate, the extra one lies on top.
    std::string variantUrl = PackageUrl(c.variant);
    // With a fallback, the product URL is the DemoSetup link and the variant goes in as the extra
    // candidate on top; without one, the variant is the only candidate, so a 404 has nothing to
    // fall back to.
    LoadProduct(c.fallback ? PackageUrl("DemoSetup.exe") : variantUrl, md5, 240, c.fallback ? variantUrl : "");
    config_->department = c.department;
    // The choice is made before the first download attempt: stop there.
    context_.beforeStopCheck = [&](const char* where) {
        if (std::string(where) == cvinstall::stop_point::kBeforeDownloadAttempt) config_->WaitForAllThreadExit();
    };

    // The stop request is why a passing case still returns the failure value.
    EXPECT_EQ(RunWorker(), 0xFFFFFFFFu);

    std::string log = LogText();
    std::string expectedUrl = c.dropped ? PackageUrl("DemoSetup.exe") : variantUrl;
    EXPECT_NE(log.find("start main program download: " + expectedUrl + "\n"), std::string::npos) << log;
    // An empty probeLog means no probe may run at all, checked by the absence of any "Curl check"
    // text.
    if (*c.probeLog) {
        EXPECT_NE(log.find(c.probeLog), std::string::npos) << log;
    } else {
        EXPECT_EQ(log.find("Curl check"), std::string::npos) << log;
    }
    // Every 404 probe logs a URL change, even without a fallback: in LastCandidateStaysAfter404
    // the probe gives 404, dropped is false, so the logged change names the variant URL itself;
    // 200 and 403 log no change.
    bool gave404 = std::string(c.probeLog).find("http code is 404") != std::string::npos;
    EXPECT_EQ(log.find(" UrlUsed change to: " + expectedUrl + "\n") != std::string::npos, gave404) << log;
    // For department 1 a 404 probe also sends a 64PC32Link event.
    if (gave404 && c.department == 1) {
        EXPECT_TRUE(WaitForEvent("64PC32Link"));
    }
}

// Each case is named after its name field, so the names must stay unique and use only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, VariantLinkProbeTest,
    ::testing::Values(
        ProbeCase{"Missing64BitLinkFallsBack", 1, false, "Demo_64.exe", false, 0, true,
                  " Curl check 64Bit link, http code is 404, curl code is 0", true},
        ProbeCase{"Present64BitLinkStays", 1, false, "Demo_64.exe", true, 0, true,
                  " Curl check 64Bit link, http code is 200, curl code is 0", false},
        ProbeCase{"Forbidden64BitLinkStays", 1, false, "Demo_64.exe", true, 403, true,
                  " Curl check 64Bit link, http code is 403, curl code is 0", false},
        ProbeCase{"LastCandidateStaysAfter404", 1, false, "Demo_64.exe", false, 0, false,
                  " Curl check 64Bit link, http code is 404, curl code is 0", false},
        ProbeCase{"OldWindowsLinkFallsBack", 2, true, "Demo_lmwin.exe", false, 0, true,
                  " Curl check win78 link, http code is 404, curl code is 0", true},
        ProbeCase{"CurrentWindowsIsNotProbed", 2, false, "Demo_lmwin.exe", false, 0, true, "", false},
        ProbeCase{"OtherDepartmentsAreNotProbed", 0, false, "Demo_64.exe", false, 0, true, "", false}),
    [](const auto& info) { return std::string(info.param.name); });

// ProgramW6432 is pointed at a folder inside the private HOME, so the native program folder is
// known to the test, and TearDown removes the variable again.
class ThirtyTwoBitFolderTest : public InstallFlowTest {
protected:
    void SetUp() override {
        InstallFlowTest::SetUp();
        native_ = *home_ + "/native programs";
        setenv("ProgramW6432", native_.c_str(), 1);
    }
    void TearDown() override {
        unsetenv("ProgramW6432");
        InstallFlowTest::TearDown();
    }
    void LoadThirtyTwoBitProduct() {
        std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
        LoadProduct(PackageUrl("DemoSetup.exe"), md5);
        // support32System marks the product as a 32-bit package, which is what brings the folder
        // rule into play.
        config_->support32System = true;
    }
    std::string native_;
};

TEST_F(ThirtyTwoBitFolderTest, DefaultFolderMovesToTheProcessProgramFiles) {
    LoadThirtyTwoBitProduct();
    // The chosen folder equals the default one and lies under the native folder, so the worker is
    // expected to move it under the process's own program folder.
    context_.installPath = context_.defaultInstallPath = native_ + "/Lumora Pixelle";
    std::string moved = cvos::ProgramFilesFolder() + "/Lumora Pixelle";
    // The moved folder is created by the real setup, so it is registered for removal after the
    // test.
    cleanup_.push_back(moved);

    EXPECT_EQ(RunWorker(), 0u);

    std::string log = LogText();
    EXPECT_NE(log.find("actual installation path is " + moved + "\n"), std::string::npos) << log;
    // The setup's /DIR switch must carry the moved folder too, not the original one.
    EXPECT_NE(log.find("/DIR=\"" + moved + "\""), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(moved + "/LumoraPixelle.exe"));
    EXPECT_FALSE(std::filesystem::exists(native_ + "/Lumora Pixelle"));
}

// Here the chosen folder differs from the default, so the worker keeps it and logs no move.
TEST_F(ThirtyTwoBitFolderTest, ChosenFolderIsKept) {
    LoadThirtyTwoBitProduct();
    context_.defaultInstallPath = native_ + "/Lumora Pixelle";
    context_.installPath = native_ + "/Chosen";

    EXPECT_EQ(RunWorker(), 0u);

    EXPECT_EQ(LogText().find("actual installation path is"), std::string::npos);
    EXPECT_TRUE(std::filesystem::exists(native_ + "/Chosen/LumoraPixelle.exe"));
}

}  // namespace
}  // namespace cvtest
