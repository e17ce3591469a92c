// The install worker over real HTTP and real processes: packages come from the
// local package host, the demo setup program runs for real, and telemetry
// arrives at the local collectors.
#include <signal.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <regex>

#include "install_fixture.h"
#include "install/silent_command_line.h"
#include "telemetry/error_report.h"
#include "platform/os/process_spawn.h"
#include "util/function_impl.h"

namespace cvtest {
namespace {

// The worker's failure return, the same value the stop-check tests call -1.
constexpr uint32_t kFailed = 0xFFFFFFFF;
using namespace cvmsg;

// Only the owner-execute bit is checked; a missing file makes stat fail and gives false.
bool IsExecutable(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0 && (st.st_mode & S_IXUSR);
}

// The setup logs in the log folder ("Setup_<name>_<stamp>.log").
std::vector<std::string> SetupLogs(const std::string& folder) {
    // The error_code overload makes a missing folder yield an empty list instead of throwing.
    std::vector<std::string> out;
    std::error_code ec;
    for (const auto& e : std::filesystem::directory_iterator(folder, ec)) {
        std::string name = e.path().filename().string();
        // An rfind starting at position 0 acts as a prefix test on the file name.
        if (name.rfind("Setup_", 0) == 0) out.push_back(e.path().string());
    }
    return out;
}

// The arguments the demo setup recorded ("Arg[i]: value" lines).
std::vector<std::string> ReceivedArgs(const std::string& setupLog) {
    std::vector<std::string> args;
    std::istringstream in(ReadWholeFile(setupLog));
    std::string line;
    // Captures everything after "Arg[n]: ", so "Arg[4]: /DIR=/home/x" yields "/DIR=/home/x" with
    // any spaces kept.
    std::regex argLine(R"(Arg\[\d+\]: (.*))");
    std::smatch m;
    while (std::getline(in, line))
        if (std::regex_search(line, m, argLine)) args.push_back(m[1]);
    return args;
}

// The sub-sequence of actions (of one kind) that are in the wanted list.
std::vector<std::string> ActionsAmong(const std::vector<ReceivedEvent>& events, const std::string& kind,
                                      const std::vector<std::string>& wanted) {
    // Order and duplicates are kept, so comparing the result with the wanted list proves each
    // wanted action arrived exactly once and in that order.
    std::vector<std::string> out;
    for (const auto& e : events)
        if (e.kind == kind && std::find(wanted.begin(), wanted.end(), e.action) != wanted.end())
            out.push_back(e.action);
    return out;
}

// Returns the first match, or null; the pointer is into events and is valid only while that vector
// lives.
const ReceivedEvent* FindEvent(const std::vector<ReceivedEvent>& events, const std::string& kind,
                               const std::string& action) {
    for (const auto& e : events)
        if (e.kind == kind && e.action == action) return &e;
    return nullptr;
}

// The label of each FlowError hit is a code such as DL014, collected in arrival order.
std::vector<std::string> FlowErrors(const std::vector<ReceivedEvent>& events) {
    std::vector<std::string> codes;
    for (const auto& e : events)
        if (e.kind == "ga4" && e.action == "FlowError") codes.push_back(e.label);
    return codes;
}

TEST_F(InstallFlowTest, SignedPackageIsDownloadedVerifiedAndInstalled) {
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), md5);

    EXPECT_EQ(RunWorker(), 0u);

    // The exact list proves nothing else was posted: no failure or time-out message follows the
    // running one.
    EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_COMPLETE, 0}, {WM_INSTALL_RUNNING, 0}}));
    // Phase 2 is reached only on success; the failing tests check that it is not 2.
    EXPECT_EQ(config_->getInstallPhase(), 2);
    EXPECT_TRUE(IsExecutable(installDir_ + "/LumoraPixelle.exe"));
    auto logs = SetupLogs(config_->getLogFolder());
    ASSERT_EQ(logs.size(), 1u);
    EXPECT_NE(ReadWholeFile(logs[0]).find("Installation process succeeded."), std::string::npos);
    // The package really came over HTTP from the host.
    EXPECT_FALSE(services_->RequestsTo("/packages/DemoSetup.exe").empty());
    std::string log = LogText();
    EXPECT_NE(log.find("VerifyEmbeddedSignature result is 0, The file \"" + PackagePath() +
                       "\" is signed and the signature was verified."),
              std::string::npos)
        << log;
    // ret = 1 is the log line of a passing MD5 check.
    EXPECT_NE(log.find(" finish main md5 check ret = 1"), std::string::npos);
    // A clean run sends no exception report at all.
    EXPECT_TRUE(ExceptionReports().empty());
}

TEST_F(InstallFlowTest, SetupReceivesExactlyTheSilentCommandLine) {
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), md5);
    ASSERT_EQ(RunWorker(), 0u);

    auto logs = SetupLogs(config_->getLogFolder());
    ASSERT_EQ(logs.size(), 1u);
    std::string logName = std::filesystem::path(logs[0]).filename().string();
    EXPECT_TRUE(std::regex_match(logName, std::regex(R"(Setup_Lumora Pixelle_\d{14}\.log)"))) << logName;
    // The log folder is joined to the file name without a separator, so getLogFolder is expected
    // to end with one; note the leading space and the quotes around both paths.
    std::string expected = " /VERYSILENT /SP- /NORESTART /DIR=\"" + installDir_ + "\" /LANG=en /LOG=\"" +
                           config_->getLogFolder() + logName + "\" /sptrack \"Lumora_setup.exe\"";
    EXPECT_NE(LogText().find(" [Start Install CmdLine]: " + expected + "\n"), std::string::npos) << LogText();
    // The setup sees the quotes removed, so each switch arrives as one argument and a folder with
    // spaces stays whole.
    std::vector<std::string> want = {"/VERYSILENT", "/SP-", "/NORESTART", "/DIR=" + installDir_, "/LANG=en",
                                     "/LOG=" + config_->getLogFolder() + logName, "/sptrack", "Lumora_setup.exe"};
    EXPECT_EQ(ReceivedArgs(logs[0]), want);
}

TEST_F(InstallFlowTest, EventsOfAWholeRunArriveInOrder) {
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), md5);
    ASSERT_EQ(RunWorker(), 0u);
    // Telemetry arrives after RunWorker returns, so the test waits for the last event of each kind
    // before reading the list.
    ASSERT_TRUE(WaitForEvent("6.ProgramFinsh"));
    ASSERT_TRUE(WaitForEvent("ProgramInstallSuccess"));
    auto events = Events();

    std::vector<std::string> steps = {"3.Downloading...", "4.DownFinsh", "MDownloadTime", "DownloadSpeed",
                                      "Md5CheckStart", "Md5CheckFinsh", "MMD5CheckTime", "MD5CheckTime",
                                      "5.ProgramInstall", "MInstallTime", "6.ProgramFinsh", "InstallTime",
                                      "ProductVersion"};
    EXPECT_EQ(ActionsAmong(events, "ga4", steps), steps);
    std::vector<std::string> funnel = {"Downloading", "MDownSuccess", "MDownFinsh", "DownFinsh",
                                       "IntegrityCheckStart", "MIntegrityCheckFinish", "IntegrityCheckFinish",
                                       "MIntegrityCheckSuccess", "ProgramInstall", "ProgramInstallSuccess"};
    EXPECT_EQ(ActionsAmong(events, "funnel", funnel), funnel);

    const ReceivedEvent* downloading = FindEvent(events, "ga4", "3.Downloading...");
    ASSERT_NE(downloading, nullptr);
    // A download that succeeds on the first attempt is labelled First at both its start and its
    // finish.
    EXPECT_EQ(downloading->label, "First");
    const ReceivedEvent* finished = FindEvent(events, "ga4", "4.DownFinsh");
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->label, "First");
    const ReceivedEvent* summary = FindEvent(events, "funnel", "DownFinsh");
    ASSERT_NE(summary, nullptr);
    // Speed and time are sent as bands such as "[2~3]M/s" and "[1~2]s", not as exact numbers.
    EXPECT_TRUE(std::regex_match(summary->params["DownloadSpeed"].asString(), std::regex(R"(\[\d+~\d+\]M/s)")));
    EXPECT_TRUE(std::regex_match(summary->params["DownloadTime"].asString(), std::regex(R"(\[\d+~\d+\]s)")));
    const ReceivedEvent* success = FindEvent(events, "funnel", "ProgramInstallSuccess");
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->params["ProgramInstallSuccessType"].asString(), "First");
    EXPECT_TRUE(FlowErrors(events).empty());
}

// Packages that must never run, and the failure kind each one reports.
struct RejectedCase {
    const char* name;
    Signer signer;
    bool changeAfterSigning;
    bool md5Matches;
    const char* code;
    const char* exceptionCode;
};

class RejectedPackageTest : public InstallFlowTest, public ::testing::WithParamInterface<RejectedCase> {};

TEST_P(RejectedPackageTest, IsNeverRun) {
    const RejectedCase& c = GetParam();
    std::string md5 = PublishPackage("DemoSetup.exe", c.signer, c.changeAfterSigning);
    // When md5Matches is false, the product record carries a fixed wrong digest of 32 characters.
    LoadProduct(PackageUrl("DemoSetup.exe"), c.md5Matches ? md5 : std::string(32, '0'));

    EXPECT_EQ(RunWorker(), kFailed);

    // The download itself completes; the package check failure is the only message after it.
    EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_COMPLETE, 0}, {WM_PACKAGE_CHECK_FAILED, 0}}));
    // Never run means no install folder and no setup log.
    EXPECT_FALSE(std::filesystem::exists(installDir_));
    EXPECT_TRUE(SetupLogs(config_->getLogFolder()).empty());
    // "signature fail" is logged in every rejected case, including the one with the wrong MD5.
    EXPECT_NE(LogText().find("signature fail"), std::string::npos);
    EXPECT_EQ(config_->getInstallPhase(), 0);
    ASSERT_TRUE(WaitForEvent("FlowError", c.code));
    EXPECT_EQ(FlowErrors(Events()), std::vector<std::string>{c.code});
    auto reports = ExceptionReports();
    ASSERT_EQ(reports.size(), 1u);
    // One report per rejection, with the package URL after "other=,".
    EXPECT_EQ(reports[0]["body"].asString(), std::string("pid=490&type=2&exception_code=") + c.exceptionCode +
                                                 "&other=,"  + PackageUrl("DemoSetup.exe"));
}

// Every signature failure gives DL014; no signature together with a wrong MD5 gives DL015 instead.
INSTANTIATE_TEST_SUITE_P(
    Packages, RejectedPackageTest,
    ::testing::Values(RejectedCase{"Unsigned", Signer::None, false, true, "DL014", "Hash_Check_Fail_Cfg1"},
                      RejectedCase{"UntrustedSigner", Signer::Stranger, false, true, "DL014", "Hash_Check_Fail_Cfg1"},
                      RejectedCase{"ChangedAfterSigning", Signer::Trusted, true, true, "DL014",
                                   "Hash_Check_Fail_Cfg1"},
                      RejectedCase{"UnsignedWithWrongMd5", Signer::None, false, false, "DL015",
                                   "MD5_Hash_Check_Fail_Cfg1"}),
    [](const auto& info) { return std::string(info.param.name); });

// A valid signature outweighs a wrong MD5: the install goes ahead, but DL013 and exactly one
// report naming MD5_Check_Fail_Cfg1 are sent.
TEST_F(InstallFlowTest, OutdatedMd5WithGoodSignatureInstallsAndReportsDL013) {
    PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), "0123456789abcdef0123456789abcdef");

    EXPECT_EQ(RunWorker(), 0u);

    EXPECT_TRUE(IsExecutable(installDir_ + "/LumoraPixelle.exe"));
    EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_COMPLETE, 0}, {WM_INSTALL_RUNNING, 0}}));
    ASSERT_TRUE(WaitForEvent("FlowError", "DL013"));
    auto reports = ExceptionReports();
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0]["body"].asString().find("exception_code=MD5_Check_Fail_Cfg1&"), std::string::npos);
}

TEST_F(InstallFlowTest, ConfigurationFromTheFileSkipsMd5ButStillNeedsTheSignature) {
    PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), "not-the-md5");
    // After its re-query the worker skips the MD5 check for this source, which is why
    // "not-the-md5" still logs ret = 1.
    config_->setConfigSource(2);   // the service never answered
    // The sink accepts the re-check (acceptPath defaults to true), so the run continues to the
    // download.
    config_->setInstallPathState(1);

    EXPECT_EQ(RunWorker(), 0u);

    // The worker asked for the folder check again after its re-query.
    EXPECT_EQ(sink_->Ids(), (std::vector<unsigned>{WM_CHECK_INSTALL_PATH, WM_DOWNLOAD_COMPLETE, WM_INSTALL_RUNNING}));
    std::string log = LogText();
    EXPECT_NE(log.find("cfg from file , get again"), std::string::npos);
    EXPECT_NE(log.find(" Configure Load From File, clearAppData Before Download! "), std::string::npos);
    EXPECT_NE(log.find(" finish main md5 check ret = 1"), std::string::npos);
    EXPECT_TRUE(ExceptionReports().empty());
}

TEST_F(InstallFlowTest, HangingSetupTimesOutOnTheSecondAfterTheTimeOut) {
    std::string md5 = PublishPackage("DemoSetup_hang.exe", Signer::Trusted);
    // With T = 2 seconds the expected count of install waits below is 4.
    const int timeout = 2;
    LoadProduct(PackageUrl("DemoSetup_hang.exe"), md5, timeout);
    int installWaits = 0;
    context_.beforeStopCheck = [&](const char* where) {
        if (std::string(where) == cvinstall::stop_point::kInstallWait) ++installWaits;
    };

    EXPECT_EQ(RunWorker(), kFailed);

    // One stop check follows each unanswered one-second wait: the time-out
    // comes with the (T + 2)-th of them.
    EXPECT_EQ(installWaits, timeout + 2);
    // The time-out message comes after the running message; the setup was started.
    EXPECT_EQ(sink_->Messages(),
              (Posted{{WM_DOWNLOAD_COMPLETE, 0}, {WM_INSTALL_RUNNING, 0}, {WM_INSTALL_TIMEOUT, 0}}));
    EXPECT_NE(LogText().find(" Cmd nWaitSeconds timed out: 2"), std::string::npos);
    EXPECT_NE(config_->getInstallPhase(), 2);
    EXPECT_TRUE(WaitForEvent("FlowError", "DL016"));

    // The setup is left running; end it here by the pid it logged.
    auto logs = SetupLogs(config_->getLogFolder());
    ASSERT_EQ(logs.size(), 1u);
    std::smatch m;
    std::string text = ReadWholeFile(logs[0]);
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(Setup started, pid=(\d+))")));
    // Killing the setup keeps the hanging process from outliving the test.
    EXPECT_EQ(kill(std::stoi(m[1]), SIGKILL), 0);
}

TEST_F(InstallFlowTest, SlowSetupWithinTheTimeOutInstalls) {
    std::string md5 = PublishPackage("DemoSetup_slow.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup_slow.exe"), md5, 60);
    int installWaits = 0;
    context_.beforeStopCheck = [&](const char* where) {
        if (std::string(where) == cvinstall::stop_point::kInstallWait) ++installWaits;
    };
    EXPECT_EQ(RunWorker(), 0u);
    // The setup takes about 3 s, so at least two waits pass; an exact count would depend on
    // timing.
    EXPECT_GE(installWaits, 2);  // the setup takes 3 s
    EXPECT_TRUE(IsExecutable(installDir_ + "/LumoraPixelle.exe"));
}

TEST_F(InstallFlowTest, DownloadThatSucceedsOnALaterAttemptIsAutoRetry) {
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), md5);
    // FailEveryRangeOf makes the first attempt fail.
    FailEveryRangeOf("DemoSetup.exe");
    int attempts = 0;
    context_.beforeStopCheck = [&](const char* where) {
        // Clearing the faults at the second attempt's stop check lets exactly that attempt
        // succeed.
        if (std::string(where) == cvinstall::stop_point::kBeforeDownloadAttempt && ++attempts == 2)
            services_->SetState("package_faults", Json::Value(Json::objectValue));
    };

    EXPECT_EQ(RunWorker(), 0u);

    EXPECT_EQ(attempts, 2);
    auto codes = AttemptResults();
    ASSERT_EQ(codes.size(), 2u);
    // Result 1 marks a successful attempt.
    EXPECT_EQ(codes[1], 1);
    ASSERT_TRUE(WaitForEvent("6.ProgramFinsh"));
    ASSERT_TRUE(WaitForEvent("ProgramInstallSuccess"));
    auto events = Events();
    const ReceivedEvent* finished = FindEvent(events, "ga4", "4.DownFinsh");
    ASSERT_NE(finished, nullptr);
    EXPECT_EQ(finished->label, "AutoRetry");
    const ReceivedEvent* success = FindEvent(events, "funnel", "MDownSuccess");
    ASSERT_NE(success, nullptr);
    EXPECT_EQ(success->params["DownSuccessType"].asString(), "AutoRetry");
    const ReceivedEvent* error = FindEvent(events, "ga4", "DownErrorCode");
    ASSERT_NE(error, nullptr);
    // The DownErrorCode label carries the raw result of the failed attempt, the FlowError its
    // mapped code from DownloadErrorCode.
    EXPECT_EQ(error->label, "error" + std::to_string(codes[0]));
    EXPECT_EQ(FlowErrors(events), std::vector<std::string>{DownloadErrorCode(codes[0])});
}

TEST_F(InstallFlowTest, ManualRetryLabelsEveryStepRetry) {
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), md5);
    // isRetry marks a manual retry, which relabels every step as Retry.
    config_->isRetry = true;

    EXPECT_EQ(RunWorker(), 0u);

    ASSERT_TRUE(WaitForEvent("6.ProgramFinsh"));
    ASSERT_TRUE(WaitForEvent("ProgramInstallSuccess"));
    auto events = Events();
    for (const char* action : {"3.Downloading...", "4.DownFinsh", "5.ProgramInstall", "6.ProgramFinsh"}) {
        const ReceivedEvent* e = FindEvent(events, "ga4", action);
        ASSERT_NE(e, nullptr) << action;
        EXPECT_EQ(e->label, "Retry") << action;
    }
    EXPECT_EQ(FindEvent(events, "funnel", "Downloading")->params["DownloadingType"].asString(),
              "Manually Retry downloading");
    EXPECT_EQ(FindEvent(events, "funnel", "MDownSuccess")->params["DownSuccessType"].asString(), "Retry");
    EXPECT_EQ(FindEvent(events, "funnel", "ProgramInstallSuccess")->params["ProgramInstallSuccessType"].asString(),
              "Retry");
}

// An empty MD5 is enough here, since no attempt ever finishes.
TEST_F(InstallFlowTest, FourFailedAttemptsEndWithTheLastResult) {
    PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), "");
    FailEveryRangeOf("DemoSetup.exe");
    int attempts = 0;
    context_.beforeStopCheck = [&](const char* where) {
        if (std::string(where) == cvinstall::stop_point::kBeforeDownloadAttempt) ++attempts;
    };

    EXPECT_EQ(RunWorker(), kFailed);

    // Four attempts in all, then the worker gives up.
    EXPECT_EQ(attempts, 4);
    auto codes = AttemptResults();
    ASSERT_EQ(codes.size(), 4u);
    int last = codes.back();
    EXPECT_NE(last, 1);
    // The last attempt's result is posted as the wParam of the failure message.
    EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_FAILED, static_cast<uintptr_t>(last)}}));
    ASSERT_TRUE(WaitForEvent("4.DownFinsh"));
    ASSERT_TRUE(WaitForEvent("MDownFail"));
    auto events = Events();
    std::vector<std::string> wantCodes, gotErrors;
    for (int c : codes) wantCodes.push_back(DownloadErrorCode(c));
    EXPECT_EQ(FlowErrors(events), wantCodes);
    for (const auto& e : events)
        if (e.kind == "ga4" && e.action == "DownErrorCode") gotErrors.push_back(e.label);
    // One DownErrorCode hit per failed attempt.
    EXPECT_EQ(gotErrors.size(), 4u);
    // Once a retry has happened, 4.DownFinsh is labelled AutoRetry even though the download
    // failed.
    EXPECT_EQ(FindEvent(events, "ga4", "4.DownFinsh")->label, "AutoRetry");
    EXPECT_NE(LogText().find("download error return"), std::string::npos);
}

TEST_F(InstallFlowTest, RedirectLoopSendsOneReportPerAttempt) {
    // The order of these two calls does not matter: nothing is requested before RunWorker.
    LoadProduct(PackageUrl("DemoSetup.exe", "loop=1"), "");
    PublishPackage("DemoSetup.exe", Signer::Trusted);

    EXPECT_EQ(RunWorker(), kFailed);

    // A redirect loop ends with result 13, posted as wParam.
    EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_FAILED, 13}}));
    auto reports = ExceptionReports();
    // One report per attempt, four in all, each naming Url_Too_Many_Redirects and the looping URL.
    ASSERT_EQ(reports.size(), 4u);
    for (const auto& r : reports)
        EXPECT_EQ(r["body"].asString(), "pid=490&type=2&exception_code=Url_Too_Many_Redirects&other=," +
                                            PackageUrl("DemoSetup.exe", "loop=1"));
    ASSERT_TRUE(WaitForEvent("MDownFail"));
    EXPECT_EQ(FlowErrors(Events()), (std::vector<std::string>(4, "DL022")));
}

TEST_F(InstallFlowTest, AppPackageIsOnlyDownloaded) {
    std::filesystem::create_directories(services_->Root() + "/packages");
    // 1200 KiB of filler lies past the 1 MiB minimum, so size is not what decides this run.
    WriteWholeFile(services_->Root() + "/packages/Pixelle.apk", std::string(1200 * 1024, 'a'));
    LoadProduct(PackageUrl("Pixelle.apk"), "");

    // An app package returns 1 and is only downloaded: no signature check and no setup run.
    EXPECT_EQ(RunWorker(), 1u);

    EXPECT_EQ(sink_->Messages(), (Posted{{WM_INSTALL_FINISHED_QUIET, 0}}));
    // The downloaded file is saved under a name carrying a version.
    EXPECT_EQ(config_->getPackageFileName(), "Pixelle_1.0.0.0.apk");
    EXPECT_TRUE(std::filesystem::exists(PackagePath()));
    EXPECT_FALSE(std::filesystem::exists(installDir_));
    EXPECT_NE(LogText().find("APP DownloaderSucceed"), std::string::npos);
    EXPECT_EQ(LogText().find("VerifyEmbeddedSignature"), std::string::npos);
}

TEST_F(InstallFlowTest, UrlShorterThanFiveCharactersIsDL023) {
    // Four characters is one short of the five-character minimum.
    LoadProduct("abcd", "");

    EXPECT_EQ(RunWorker(), kFailed);

    // Result 14 is posted, and the config source is left at 2.
    EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_FAILED, 14}}));
    EXPECT_EQ(config_->getConfigSource(), 2);
    EXPECT_TRUE(WaitForEvent("FlowError", "DL023"));
}

TEST_F(InstallFlowTest, RefusedFolderEndsBeforeAnyDownload) {
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    struct Case {
        std::string path;
        int32_t state;
    } cases[] = {{installDir_, 2},                                        // the window refused it
                 {*home_ + "/x\" /LOG=\"" + *home_ + "/evil.log", 1}};   // would add a switch
    for (const auto& c : cases) {
        // SetUp is run again for each case, so each one starts with a fresh config, sink and log
        // offset.
        SetUp();
        LoadProduct(PackageUrl("DemoSetup.exe"), md5);
        config_->setInstallPathState(c.state);
        context_.installPath = context_.defaultInstallPath = c.path;

        EXPECT_EQ(RunWorker(), kFailed) << c.path;

        EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_FAILED, 0}})) << c.path;
        EXPECT_NE(LogText().find("install path error, code is "), std::string::npos);
    }
    // Across both cases no package request reached the host.
    EXPECT_TRUE(services_->RequestsTo("/packages/").empty());
    // The injected /LOG file was never created.
    EXPECT_FALSE(std::filesystem::exists(*home_ + "/evil.log"));
}

TEST_F(InstallFlowTest, PathGateGivesUpWhenTheFolderIsNeverAccepted) {
    LoadProduct(PackageUrl("DemoSetup.exe"), "");
    // Config source 0 makes the worker post WM_CHECK_INSTALL_PATH and wait for the answer.
    config_->setConfigSource(0);
    sink_->acceptPath = false;
    // Five turns of 10 ms keep the wait short; the sink refuses every re-check.
    context_.pathWaitTurns = 5;
    context_.pathWaitIntervalMs = 10;
    int turns = 0;
    context_.beforeStopCheck = [&](const char* where) {
        if (std::string(where) == cvinstall::stop_point::kPathWait) ++turns;
    };

    EXPECT_EQ(RunWorker(), kFailed);

    // Exactly one stop check per wait turn before the worker gives up.
    EXPECT_EQ(turns, 5);
    EXPECT_EQ(sink_->Messages(), (Posted{{WM_CHECK_INSTALL_PATH, 0}, {WM_DOWNLOAD_FAILED, 0}}));
    EXPECT_NE(LogText().find("install path error, code is 0"), std::string::npos);
}

// The file is signed and intact, so both checks pass, but it cannot be started; the worker reports
// this with the time-out message.
TEST_F(InstallFlowTest, SetupThatCannotStartFailsWithTheTimeOutMessage) {
    // Signed and intact, but not a program.
    std::filesystem::create_directories(services_->Root() + "/packages");
    std::string path = services_->Root() + "/packages/NotAProgram.exe";
    WriteWholeFile(path, std::string(1200 * 1024, 'z'));
    ASSERT_EQ(CvSign(keys_->signerKey, keys_->signerCert, path, ""), 0);
    // The record's MD5 is computed from the file's own bytes, so the MD5 check passes.
    LoadProduct(PackageUrl("NotAProgram.exe"), FuntionImpl::Md5ToHex(ReadWholeFile(path)));

    EXPECT_EQ(RunWorker(), kFailed);

    EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_COMPLETE, 0}, {WM_INSTALL_TIMEOUT, 0}}));
    EXPECT_NE(LogText().find(" CreateProcess failed for "), std::string::npos);
    EXPECT_NE(config_->getInstallPhase(), 2);
}

TEST_F(InstallFlowTest, CommandLineLongerThanItsBufferIsRefused) {
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), md5);
    // Five 200-character segments make the folder over 1000 characters long, too long for the
    // command-line buffer.
    std::string longDir = *home_ + "/" + std::string(200, 'd') + "/" + std::string(200, 'e') + "/" +
                          std::string(200, 'f') + "/" + std::string(200, 'g') + "/" + std::string(200, 'h');
    context_.installPath = context_.defaultInstallPath = longDir;

    EXPECT_EQ(RunWorker(), kFailed);

    // The refusal is reported with the time-out message; no setup runs and the folder is never
    // created.
    EXPECT_EQ(sink_->Messages(), (Posted{{WM_DOWNLOAD_COMPLETE, 0}, {WM_INSTALL_TIMEOUT, 0}}));
    EXPECT_TRUE(SetupLogs(config_->getLogFolder()).empty());
    EXPECT_FALSE(std::filesystem::exists(longDir));
}

// A stop request at each stop check ends the worker at once: -1, and nothing
// more is posted.
class StopCheckTest : public InstallFlowTest, public ::testing::WithParamInterface<const char*> {};

// Each stop point is reached on the normal path of a successful run with the slow setup, except
// the two prepared below.
TEST_P(StopCheckTest, EndsTheWorkerWithoutPosting) {
    const std::string point = GetParam();
    std::string md5 = PublishPackage("DemoSetup_slow.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup_slow.exe"), md5);
    // kAfterConfigQuery is only reached after a re-query, which config source 2 brings about, and
    // kPathWait only while the folder state is 0.
    if (point == cvinstall::stop_point::kAfterConfigQuery) config_->setConfigSource(2);
    if (point == cvinstall::stop_point::kPathWait) config_->setInstallPathState(0);
    bool fired = false;
    size_t postedBefore = 0;
    context_.beforeStopCheck = [&](const char* where) {
        // The stop fires only once, at the chosen point, and records how many messages were posted
        // so far, so any later post shows.
        if (!fired && point == where) {
            fired = true;
            postedBefore = sink_->Messages().size();
            config_->WaitForAllThreadExit();  // sets exitRequested; no thread is registered
        }
    };

    EXPECT_EQ(RunWorker(), kFailed);

    ASSERT_TRUE(fired);
    EXPECT_EQ(sink_->Messages().size(), postedBefore);
    EXPECT_NE(LogText().find("force break thread !!!"), std::string::npos);
    EXPECT_NE(config_->getInstallPhase(), 2);
    // At kInstallWait the setup has already started and writes its log even though the worker
    // stops.
    if (point == cvinstall::stop_point::kInstallWait) {
        // The setup was running and is left to finish on its own.
        auto logs = SetupLogs(config_->getLogFolder());
        ASSERT_EQ(logs.size(), 1u);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Points, StopCheckTest,
    ::testing::Values(cvinstall::stop_point::kAfterConfigQuery, cvinstall::stop_point::kPathWait,
                      cvinstall::stop_point::kBeforeUrlProbe, cvinstall::stop_point::kBeforeDownloadAttempt,
                      cvinstall::stop_point::kAfterDownloadSummary, cvinstall::stop_point::kAfterMd5Check,
                      cvinstall::stop_point::kAfterFailureReports, cvinstall::stop_point::kInstallWait),
    [](const auto& info) {
        // Test names may only use letters and digits, so the stop-point string is reduced to
        // those.
        std::string name;
        for (const char* p = info.param; *p; ++p)
            if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
        return name;
    });

}  // namespace
}  // namespace cvtest
