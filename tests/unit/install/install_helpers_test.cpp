// The install worker's helpers: the silent command line, its safety rules, the
// download summary labels, verification outcomes and their reports.
#include <gtest/gtest.h>

#include <cstdlib>

#include "install/download_report.h"
#include "install/install_worker.h"
#include "install/package_verification.h"
#include "install/proxy_log.h"
#include "install/silent_command_line.h"
#include "platform/os/process_spawn.h"
#include "platform/os/signature_check.h"

namespace {

using namespace cvinstall;

SilentInstallArgs ExampleArgs() {
    SilentInstallArgs a;
    a.installPath = "/opt/Lumora/Pixelle";
    a.languageCode = "en";
    a.logFolder = "/home/u/.local/share/CVDownloader/logs/Pixelle/";
    a.softwareName = "Pixelle";
    a.localTime.tm_year = 2024 - 1900;
    a.localTime.tm_mon = 5;
    a.localTime.tm_mday = 26;
    a.localTime.tm_hour = 10;
    a.localTime.tm_min = 15;
    a.localTime.tm_sec = 0;
    a.downloaderFileName = "setup.exe";
    return a;
}

TEST(SilentCommandLine, MatchesTheDocumentedLayout) {
    EXPECT_EQ(BuildSilentCommandLine(ExampleArgs()),
              " /VERYSILENT /SP- /NORESTART /DIR=\"/opt/Lumora/Pixelle\" /LANG=en "
              "/LOG=\"/home/u/.local/share/CVDownloader/logs/Pixelle/Setup_Pixelle_20240626101500.log\" "
              "/sptrack null");
}

TEST(SilentCommandLine, SplitsBackIntoTheSwitchesWithSpacesKept) {
    SilentInstallArgs a = ExampleArgs();
    a.installPath = "/home/u/My Programs/Lumora Pixelle";
    a.downloaderFileName = "Pixelle_setup 2.exe";
    auto argv = cvos::SplitWindowsCommandLine(BuildSilentCommandLine(a));
    std::vector<std::string> expected = {
        "/VERYSILENT", "/SP-", "/NORESTART", "/DIR=/home/u/My Programs/Lumora Pixelle", "/LANG=en",
        "/LOG=/home/u/.local/share/CVDownloader/logs/Pixelle/Setup_Pixelle_20240626101500.log", "/sptrack",
        "Pixelle_setup 2.exe"};
    EXPECT_EQ(argv, expected);
}

struct TrackCase {
    const char* fileName;
    const char* value;
};
class TrackingValueTest : public ::testing::TestWithParam<TrackCase> {};
TEST_P(TrackingValueTest, QuotesNamesWithUnderscores) {
    EXPECT_EQ(TrackingValue(GetParam().fileName), GetParam().value);
}
INSTANTIATE_TEST_SUITE_P(Cases, TrackingValueTest,
                         ::testing::Values(TrackCase{"setup.exe", "null"}, TrackCase{"", "null"},
                                           TrackCase{"Pixelle_setup.exe", "\"Pixelle_setup.exe\""},
                                           // nothing in the name may close the quotes early
                                           TrackCase{"a_\" /DIR=x.exe", "\"a_ /DIR=x.exe\""},
                                           TrackCase{"a_b\\", "\"a_b\""},
                                           TrackCase{"a_\nb", "\"a_b\""}),
                         [](const auto& info) { return "Name" + std::to_string(info.index); });

TEST(SilentCommandLine, FolderThatWouldAddSwitchesIsRefused) {
    EXPECT_TRUE(IsInstallPathSafeForCommandLine("/opt/Lumora Pixelle"));
    EXPECT_TRUE(IsInstallPathSafeForCommandLine("/opt/Ümlaut/中文"));
    EXPECT_FALSE(IsInstallPathSafeForCommandLine("/tmp/x\" /LOG=\"/etc/evil"));
    EXPECT_FALSE(IsInstallPathSafeForCommandLine("/tmp/x\\"));
    EXPECT_FALSE(IsInstallPathSafeForCommandLine("/tmp/x\ny"));
    // What the check guards against: the switch would really have been added.
    SilentInstallArgs a = ExampleArgs();
    a.installPath = "/tmp/x\" /LOG=\"/etc/evil";
    auto argv = cvos::SplitWindowsCommandLine(BuildSilentCommandLine(a));
    EXPECT_EQ(argv[4], "/LOG=/etc/evil");
}

TEST(SilentCommandLine, BufferHolds1023CharactersCountedInUtf16) {
    EXPECT_TRUE(FitsCommandLineBuffer(std::string(1023, 'a')));
    EXPECT_FALSE(FitsCommandLineBuffer(std::string(1024, 'a')));
    std::string cjk;  // 3 UTF-8 bytes, one UTF-16 unit each
    for (int i = 0; i < 1023; ++i) cjk += "中";
    EXPECT_TRUE(FitsCommandLineBuffer(cjk));
    std::string emoji;  // 4 UTF-8 bytes, two UTF-16 units each
    for (int i = 0; i < 512; ++i) emoji += "\xF0\x9F\x98\x80";
    EXPECT_FALSE(FitsCommandLineBuffer(emoji));
}

TEST(SilentCommandLine, JapaneseProductsGetJp) {
    EXPECT_EQ(SetupLanguageCode(1, true), "jp");
    EXPECT_EQ(SetupLanguageCode(1, false), "ja");
    EXPECT_EQ(SetupLanguageCode(0, true), "en");
}

TEST(DownloadReport, TenSecondLabels) {
    const std::pair<int64_t, const char*> cases[] = {{0, "0s"},         {7, "[1~10s]"},   {10, "[1~10s]"},
                                                     {11, "[11~20s]"},  {35, "[31~40s]"}, {40, "[31~40s]"},
                                                     {100, "[91~100s]"}};
    for (const auto& [k, label] : cases) EXPECT_EQ(TenSecondLabel(k), label) << k;
}

TEST(DownloadReport, TypeLabels) {
    EXPECT_EQ(DownloadTypeLabel(false, 1), "First");
    EXPECT_EQ(DownloadTypeLabel(false, 3), "AutoRetry");
    EXPECT_EQ(DownloadTypeLabel(false, 4), "AutoRetry");
    EXPECT_EQ(DownloadTypeLabel(true, 1), "Retry");
}

TEST(DownloadReport, SpeedOfAZeroTimeDownloadIsZero) {
    EXPECT_EQ(SpeedMBPerSecond(123456789, 0), 0.0);
    EXPECT_NEAR(SpeedMBPerSecond(10 * 1048576ull, 2000), 5.0, 1e-6);
}

TEST(PackageVerification, FailureKinds) {
    EXPECT_EQ(VerificationFailureCode(true, true), "");
    EXPECT_EQ(VerificationFailureCode(false, true), "DL013");
    EXPECT_EQ(VerificationFailureCode(true, false), "DL014");
    EXPECT_EQ(VerificationFailureCode(false, false), "DL015");
}

struct StatusCase {
    uint32_t status, lastError;
    const char* message;
};
class TrustMessageTest : public ::testing::TestWithParam<StatusCase> {};
TEST_P(TrustMessageTest, MapsStatusToText) {
    EXPECT_EQ(TrustStatusMessage(GetParam().status, GetParam().lastError, "/p/a.exe"), GetParam().message);
}
INSTANTIATE_TEST_SUITE_P(
    Cases, TrustMessageTest,
    ::testing::Values(
        StatusCase{cvos::kTrustSuccess, 0, "The file \"/p/a.exe\" is signed and the signature was verified."},
        StatusCase{cvos::kTrustNoSignature, cvos::kTrustNoSignature, "The file \"/p/a.exe\" is not signed."},
        StatusCase{cvos::kTrustNoSignature, cvos::kTrustSubjectFormUnknown, "The file \"/p/a.exe\" is not signed."},
        StatusCase{cvos::kTrustNoSignature, cvos::kTrustBadEncoding,
                   "An unknown error occurred trying to verify the signature of the \"/p/a.exe\" file."},
        StatusCase{cvos::kTrustExplicitDistrust, 0, "The signature is present, but specifically disallowed."},
        StatusCase{cvos::kTrustSubjectNotTrusted, 0, "The signature is present, but not trusted."},
        StatusCase{cvos::kTrustBadDigest, 0, "Error is: 0x80096010."},
        StatusCase{cvos::kTrustCertWrongUsage, 0, "Error is: 0x800b0110."}),
    [](const auto& info) { return "Status" + std::to_string(info.index); });

TEST(ProxyLog, ResultIsTheLastFieldPresentAndPasswordsStayOut) {
    unsetenv("auto_proxy");
    unsetenv("AUTO_PROXY");
    for (const char* v : {"https_proxy", "HTTPS_PROXY", "http_proxy", "HTTP_PROXY", "all_proxy", "ALL_PROXY",
                          "no_proxy", "NO_PROXY"})
        unsetenv(v);
    EXPECT_EQ(FuntionImpl::GetIEProxyConfig(), 0);
    setenv("http_proxy", "http://proxy.local:3128", 1);
    EXPECT_EQ(FuntionImpl::GetIEProxyConfig(), 2);
    setenv("no_proxy", "localhost,127.0.0.1", 1);
    EXPECT_EQ(FuntionImpl::GetIEProxyConfig(), 3);
    unsetenv("http_proxy");
    unsetenv("no_proxy");
    EXPECT_EQ(FuntionImpl::ProxyForLog("http://alice:s3cret@proxy:3128"), "http://alice:***@proxy:3128");
    EXPECT_EQ(FuntionImpl::ProxyForLog("alice:s3cret@proxy:3128"), "alice:***@proxy:3128");
    EXPECT_EQ(FuntionImpl::ProxyForLog("http://proxy:3128"), "http://proxy:3128");
}

TEST(ProgramFiles, NativeFolderComesFromProgramW6432) {
    setenv("ProgramW6432", "/opt/native", 1);
    EXPECT_EQ(GetProgramFilesDir(true), "/opt/native");
    EXPECT_NE(GetProgramFilesDir(false), "/opt/native");
    unsetenv("ProgramW6432");
    EXPECT_EQ(GetProgramFilesDir(true), GetProgramFilesDir(false));
}

}  // namespace
