/*
 * Runs one attempt of the install worker. It waits for the install path to be usable, picks the
 * download URL, downloads the package with up to four attempts and reports the summary telemetry.
 * For a Windows package it then verifies the MD5 and the signature, runs the setup program
 * silently with a time-out and clears the temporary files. Run calls the steps in order and
 * returns kFailed at each StopRequested check that sees an exit request. Outcomes reach the window
 * through Post. Run returns 0 after an install, 1 for a package that is not a Windows one, and
 * kFailed otherwise.
 */
#include "install/install_worker.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

#include "config/configure.h"
#include "download/libcurl_tool.h"
#include "install/download_report.h"
#include "install/package_verification.h"
#include "install/proxy_log.h"
#include "install/silent_command_line.h"
#include "platform/os/process_spawn.h"
#include "platform/os/special_folders.h"
#include "platform/os/thread.h"
#include "telemetry/error_report.h"
#include "telemetry/single_user_log.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace cvinstall {
namespace {

// The failure result, returned by every early exit of Run.
constexpr uint32_t kFailed = 0xFFFFFFFF;
// The number of SuperDownloadFile calls DownloadMainPackage makes at most.
constexpr int kDownloadAttempts = 4;
// Trust anchors that hold no certificate: used when the configured ones cannot
// be read, so that nothing is trusted rather than the whole system store.
const std::string kTrustNothing = "(no trusted signers)";

// Telemetry shorthands: every call of the worker passes false for both flags.
void G(const std::string& category, const std::string& action, const std::string& label) {
    CSingleUserLog::GetInstance().AddUserLog(category.c_str(), action.c_str(), label.c_str(), false);
}
void F(const std::string& category, const std::string& action, const std::string& key, const std::string& value) {
    CSingleUserLog::GetInstance().AddUserLog_funnel(category, action, key, value, false, false);
}
void F(const std::string& category, const std::string& action, const std::map<std::string, std::string>& params) {
    CSingleUserLog::GetInstance().AddUserLog_funnel(category, action, params, false, false);
}

// Only '/' is treated as a separator; a path without one is returned whole.
std::string FileNameOf(const std::string& path) {
    auto slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Any successful stat counts as existing, whatever the kind of file.
bool FileExists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

// Builds and posts one exception report for the worker's record; logs
// "<logPrefix>, response is <response>, return <code>". Sent once, never retried.
void SendReport(ExceptionKind kind, const CConfigure& cfg, const std::string& downloadUrl, const char* logPrefix) {
    // The body carries the downloader id, the config source, the query URL and the download URL
    // converted to UTF-8.
    std::string body = BuildExceptionReportBody(kind, cfg.downloaderId, cfg.getConfigSource(), cfg.getQueryUrl(),
                                                FuntionImpl::ToUtf8(downloadUrl));
    std::string response;
    int rc = PostExceptionReport(ExceptionReportEndpoint(cfg, FuntionImpl::IsTestEnv()), body, response);
    CV_LOG << logPrefix << ", response is " << response << ", return " << rc;
}

// Unsigned subtraction stays correct across a tick counter wrap, and the division truncates: 2999
// ms gives 2.
uint32_t SecondsSince(uint32_t tick) { return (cvos::GetTickCount() - tick) / 1000; }

// One run of the worker: the state of the attempt and its steps.
class InstallRun {
public:
    explicit InstallRun(InstallWorkerContext& ctx)
        : ctx_(ctx), cfg_(ctx.config ? *ctx.config : CConfigure::GetInstance()) {}

    uint32_t Run();

private:
    // Reads exitRequested; true when the worker must stop now.
    bool StopRequested(const char* where) {
        // The optional hook is called with the name of the stop point before each check.
        if (ctx_.beforeStopCheck) ctx_.beforeStopCheck(where);
        if (!cfg_.getExitRequested()) return false;
        CV_LOG << "force break thread !!!";
        return true;
    }
    void Post(unsigned msg, uintptr_t wParam = 0) {
        // Without a sink, messages are dropped.
        if (ctx_.sink) ctx_.sink->Post(msg, wParam);
    }
    const char* RetryOrFirst() const { return cfg_.isRetry ? "Retry" : "First"; }

    bool PassPathGate();               // step 1; false = stop (already handled)
    bool ProbeVariantLink();           // step 2; false = stop request
    void FixInstallPathFor32Bit();     // step 4
    int DownloadMainPackage();         // step 7; -2 = stop request
    void ReportDownloadSummary();      // step 9
    uint32_t VerifyInstallAndFinish(); // steps 11 to 17
    void ReportVerificationFailure(const std::string& code);
    void RestartForAutoRun();

    InstallWorkerContext& ctx_;
    CConfigure& cfg_;

    uint32_t attemptStartTick_ = 0;
    uint32_t downloadStartTick_ = 0;
    uint32_t summaryTick_ = 0;
    std::string installPath_;
    std::string downloadUrl_;
    std::string downloadFolder_;
    std::string packagePath_;
    std::string taskInfoPath_;
    std::unique_ptr<IPackageDownloader> downloader_;
    int downloadResult_ = -1;
    int lastAttempt_ = 0;
    uint64_t totalBytes_ = 0;
};

bool InstallRun::PassPathGate() {
    // The start tick of the attempt; Run logs the time from here to the download start.
    attemptStartTick_ = cvos::GetTickCount();
    // For any config source other than 1, the download info is queried again and the path state is
    // reset to 0 before the path check is requested.
    if (cfg_.getConfigSource() != 1) {
        CV_LOG << "cfg from file , get again";
        cfg_.getDownloadInfoServer(true);
        cfg_.setInstallPathState(0);
        if (StopRequested(stop_point::kAfterConfigQuery)) return false;
        Post(cvmsg::WM_CHECK_INSTALL_PATH, 0);
    }
    cfg_.printContent();
    // Waits at most pathWaitTurns times pathWaitIntervalMs while the state stays 0, checking for a
    // stop after each sleep.
    for (int i = 0; i < ctx_.pathWaitTurns && cfg_.getInstallPathState() == 0; ++i) {
        cvos::SleepMs(ctx_.pathWaitIntervalMs);
        if (StopRequested(stop_point::kPathWait)) return false;
    }
    int32_t state = cfg_.getInstallPathState();
    // A folder that cannot travel safely inside /DIR="..." is as unusable as
    // one that cannot be created.
    if (state == 1 && !IsInstallPathSafeForCommandLine(ctx_.installPath)) {
        CV_LOG << " install path holds a character that cannot be passed to the setup program: " << ctx_.installPath;
        state = 2;
    }
    // Only state 1 passes. A state still at 0 after the wait fails too.
    if (state != 1) {
        CV_LOG << "install path error, code is " << state;
        Post(cvmsg::WM_DOWNLOAD_FAILED, 0);
        return false;
    }
    return true;
}

bool InstallRun::ProbeVariantLink() {
    // Department 2 probes a "_lmwin.exe" link on an OS version below 10. Department 1 probes a
    // "_64.exe" link under WOW64. Other departments skip the probe.
    const int32_t department = cfg_.department;
    bool win78 = false, wow64 = false;
    if (department == 2) {
        float version = 0;
        FuntionImpl::GetOsVersionName(version);
        win78 = version < 10.0f && downloadUrl_.find("_lmwin.exe") != std::string::npos;
    } else if (department == 1) {
        wow64 = FuntionImpl::IsWow64() && downloadUrl_.find("_64.exe") != std::string::npos;
    }
    if (!win78 && !wow64) return true;

    CLibcurlTool tool;
    if (!tool.hasHandle()) {
        CV_LOG << " Curl object create failed!";
        // Without a curl handle the probe is skipped and the URL is kept.
        return true;
    }
    // The extra byte leaves room for a terminator after a full header buffer.
    char buffer[CLibcurlTool::kHeaderBufferSize + 1] = {};
    long status = 0;
    int rc = tool.httpGetHeader(downloadUrl_, buffer, status);
    if (win78)
        CV_LOG << " Curl check win78 link, http code is " << status << ", curl code is " << rc;
    else
        CV_LOG << " Curl check 64Bit link, http code is " << status << ", curl code is " << rc;
    // Only a 404 switches to the config's next URL. Other statuses or curl errors keep the current
    // one.
    if (status == 404) {
        cfg_.dropCurrentDownloadUrl();
        downloadUrl_ = cfg_.getCurrentDownloadUrl();
        CV_LOG << " UrlUsed change to: " << downloadUrl_;
        if (wow64) {
            G("Download", "64PC32Link", "");
            F("Download", "64PC32Link", "", "");
        }
    }
    return true;
}

void InstallRun::FixInstallPathFor32Bit() {
    // The path is only rewritten for a build that supports 32-bit systems and a URL that is not
    // the 64-bit package.
    if (!cfg_.support32System || downloadUrl_.find("_64.exe") != std::string::npos) return;
    std::string native = GetProgramFilesDir(true);
    std::string process = GetProgramFilesDir(false);
    // Only the default path is rewritten; a folder the user chose is kept. The first occurrence of
    // the native Program Files folder is replaced by the process's one.
    if (ctx_.defaultInstallPath != installPath_ || native.empty()) return;
    auto at = installPath_.find(native);
    if (at == std::string::npos) return;
    installPath_.replace(at, native.size(), process);
    CV_LOG << "actual installation path is " << installPath_;
}

int InstallRun::DownloadMainPackage() {
    std::string cdnInfo;
    G("Download", "3.Downloading...", cfg_.isRetry ? "Retry" : "First");
    F("Download", "Downloading", "DownloadingType", cfg_.isRetry ? "Manually Retry downloading" : "FirstDownload");
    CV_LOG << "start main program download: " << downloadUrl_;
    int result = -1;
    // Each attempt checks for a stop first. Result 1 ends the loop; otherwise, after four
    // attempts, result holds the last code.
    for (int attempt = 1; attempt <= kDownloadAttempts; ++attempt) {
        if (StopRequested(stop_point::kBeforeDownloadAttempt)) return -2;
        cdnInfo.clear();
        result = downloader_->SuperDownloadFile(downloadUrl_, packagePath_, cdnInfo, true, true);
        lastAttempt_ = attempt;
        if (!cdnInfo.empty()) G("Other", "CDNInfor", cdnInfo);
        ReportDownloadError(result, false);
        // Code 13 is the redirect-loop result of the split, so this only sends a report for that
        // case.
        if (result == 13) SendReport(ExceptionKind::UrlTooManyRedirects, cfg_, downloadUrl_, " Send error report1");
        if (result != 1) G("Other", "DownErrorCode", "error" + std::to_string(result));
        CV_LOG << "download main program retcode = " << result << "\xEF\xBC\x8C" "The Retry Frequency is: " << attempt;
        if (result == 1) break;
    }
    CV_LOG << "main program download finish";

    // Example: success on attempt 1 without a manual retry gives "First", and on attempt 3 gives
    // "AutoRetry".
    std::string type = DownloadTypeLabel(cfg_.isRetry, lastAttempt_);
    uint32_t seconds = SecondsSince(downloadStartTick_);
    G("Download", "4.DownFinsh", type);
    G("Other", "MDownloadTime", std::to_string(seconds));
    if (result == 1)
        F("Download", "MDownSuccess", "DownSuccessType", type);
    else
        F("Download", "MDownFail", "", "");
    F("Download", "MDownFinsh", "MDownloadTime", FuntionImpl::MakeRangeLabel(seconds, 3, "s"));
    // The byte total comes from the config's file size, not from a count kept by the downloader.
    totalBytes_ = static_cast<uint64_t>(cfg_.getFileSize());
    return result;
}

void InstallRun::ReportDownloadSummary() {
    CV_LOG << "all download finish";
    cfg_.setTotalDownloadedBytes(static_cast<int64_t>(totalBytes_));
    uint32_t elapsed = cvos::GetTickCount() - downloadStartTick_;
    double mbPerSecond = SpeedMBPerSecond(totalBytes_, elapsed);
    char speed[64];
    snprintf(speed, sizeof(speed), "%.2fMB/s", mbPerSecond);
    G("Other", "DownloadSpeed", speed);

    summaryTick_ = cvos::GetTickCount();
    // Example: 23456 ms gives s=23.456, k=23 and the label "[21~30s]".
    double s = (summaryTick_ - downloadStartTick_) / 1000.0;
    int64_t k = static_cast<int64_t>(s);
    std::string label = TenSecondLabel(k);
    CV_LOG << " Download Totally Takes about " << label << " And Send To Server";
    G("DownloadTime", "CDN", label);
    G("Other", "DownloadTime", std::to_string(k));
    CV_LOG << " DownloadTime total use " << k;
    F("Download", "DownFinsh",
      {{"DownloadSpeed", FuntionImpl::MakeRangeLabel(static_cast<int64_t>(std::floor(mbPerSecond)), 5, "M/s")},
       {"DownloadTime", FuntionImpl::MakeRangeLabel(k, 3, "s")}});
}

void InstallRun::ReportVerificationFailure(const std::string& code) {
    ReportFlowError(code);
    // DL015 maps to Md5HashCheckFail, DL013 to Md5CheckFail, and every other code to
    // HashCheckFail.
    ExceptionKind kind = code == "DL015"   ? ExceptionKind::Md5HashCheckFail
                         : code == "DL013" ? ExceptionKind::Md5CheckFail
                                           : ExceptionKind::HashCheckFail;
    SendReport(kind, cfg_, downloadUrl_, " Send error report");
}

void InstallRun::RestartForAutoRun() {
    CV_LOG << " Force Exit 1";
    // A 2 s pause comes before the files are deleted and a new instance is launched.
    cvos::SleepMs(2000);
    CV_LOG << " Force Exit 2";
    if (FileExists(packagePath_)) unlink(packagePath_.c_str());
    if (FileExists(taskInfoPath_)) unlink(taskInfoPath_.c_str());
    CV_LOG << " Force Exit 3";
    std::string self = ctx_.ownModulePath.empty() ? cvos::ExecutablePath() : ctx_.ownModulePath;
    cvos::ChildProcess next;
    // The new instance gets no arguments. Whether or not it starts, this run goes on to return 0.
    bool started = next.StartArgs(self, {});
    CV_LOG << " Force Exit 4";
    CV_LOG << " Force Exit 5 error code = " << (started ? next.Pid() : 0) << ", " << next.Error();
}

uint32_t InstallRun::VerifyInstallAndFinish() {
    const uint32_t md5StartTick = cvos::GetTickCount();
    Post(cvmsg::WM_DOWNLOAD_COMPLETE, 0);
    CV_LOG << " start main md5 check";
    G("Download", "Md5CheckStart", "");
    F("MD5Verification", "IntegrityCheckStart", "", "");
    const int32_t configSource = cfg_.getConfigSource();
    int md5Result = 1;
    // For config source 2 the MD5 check is skipped and md5Result stays 1, counting as a pass.
    if (configSource != 2)
        md5Result = downloader_->checkMD5(packagePath_, cfg_.getMd5(), cfg_.getMd5Extra(), cfg_.getSoftwareVersion());
    CV_LOG << " finish main md5 check ret = " << md5Result;
    if (StopRequested(stop_point::kAfterMd5Check)) return kFailed;

    // The record's own trust anchors (the program's record is the process's).
    std::string anchors;
    // When the anchors cannot be loaded, the package is checked against kTrustNothing, which
    // trusts no signer.
    bool signatureOk = LoadTrustAnchors(cfg_, anchors) ? VerifyEmbeddedSignatureWith(packagePath_, anchors)
                                                       : VerifyEmbeddedSignatureWith(packagePath_, kTrustNothing);
    uint32_t checkSeconds = SecondsSince(md5StartTick);
    G("Download", "Md5CheckFinsh", "");
    G("Other", "MMD5CheckTime", std::to_string(checkSeconds));
    F("MD5Verification", "MIntegrityCheckFinish", "MIntegrityCheckTime", FuntionImpl::MakeRangeLabel(checkSeconds, 3, "s"));
    // Sub-program checks of a toolkit build would run here.
    checkSeconds = SecondsSince(md5StartTick);
    G("Other", "MD5CheckTime", std::to_string(checkSeconds));
    F("MD5Verification", "IntegrityCheckFinish", "IntegrityCheckTime", FuntionImpl::MakeRangeLabel(checkSeconds, 3, "s"));

    // An empty code means both checks passed. Any failure is reported before the signature decides
    // whether to stop.
    std::string failure = VerificationFailureCode(md5Result == 1, signatureOk);
    if (!failure.empty()) ReportVerificationFailure(failure);
    if (StopRequested(stop_point::kAfterFailureReports)) return kFailed;
    // Only a failed signature ends the run here; an MD5 failure alone is reported and the install
    // goes on.
    if (!signatureOk) {
        CV_LOG << "signature fail";
        Post(cvmsg::WM_PACKAGE_CHECK_FAILED, 0);
        return kFailed;
    }

    // Step 12: ready to install.
    CV_LOG << "all before install correct";
    F("MD5Verification", "MIntegrityCheckSuccess", "", "");
    // The install phase is 1 while the setup is pending and 2 once it has finished.
    cfg_.setInstallPhase(1);
    if (FuntionImpl::IsReplacePackage()) {
        std::string text = "程序包下载已完成且通过了校验，请手动替换程序包再继续。程序包路径是：\r\n" + packagePath_;
        // Without a showNotice callback, the notice with the package path is only logged.
        if (ctx_.showNotice)
            ctx_.showNotice("提示", text);
        else
            CV_LOG << " ReplacePackage is on but there is no window to ask: " << packagePath_;
    }
    const uint32_t installStartTick = cvos::GetTickCount();

    // Step 13: the command line.
    SilentInstallArgs args;
    args.installPath = installPath_;
    args.languageCode = SetupLanguageCode(cfg_.getUiLanguage(), cfg_.isJpLangProduct());
    args.logFolder = cfg_.getLogFolder();
    args.softwareName = cfg_.getSoftwareName();
    std::time_t now = std::time(nullptr);
    // localtime_r fills args.localTime without using shared static storage.
    localtime_r(&now, &args.localTime);
    args.downloaderFileName = FileNameOf(ctx_.ownModulePath.empty() ? cvos::ExecutablePath() : ctx_.ownModulePath);
    std::string commandLine = BuildSilentCommandLine(args);
    CV_LOG << " [Download File Path]: " << packagePath_;
    CV_LOG << " [Start Install CmdLine]: " << commandLine;

    // Step 14: run the setup program.
    G("Download", "5.ProgramInstall", RetryOrFirst());
    F("Install", "ProgramInstall", "ProgramInstallType", RetryOrFirst());
    cvos::ChildProcess setup;
    bool started = false;
    // A command line too long for the buffer means the setup is never started.
    if (!FitsCommandLineBuffer(commandLine)) {
        CV_LOG << " Install command line is longer than " << (kCommandLineBufferChars - 1) << " characters, not started";
    } else {
        // The package was verified above: it may now be executed.
        struct stat st {};
        // Adds only the owner-execute bit and keeps the other mode bits. If stat fails, chmod is
        // skipped.
        if (stat(packagePath_.c_str(), &st) == 0) chmod(packagePath_.c_str(), (st.st_mode & 07777) | S_IXUSR);
        started = setup.Start(packagePath_, commandLine);
        if (!started)
            CV_LOG << " CreateProcess failed for " << packagePath_ << ", error " << setup.Error() << " ("
                   << std::strerror(setup.Error()) << ")";
    }
    if (!started) {
        // The window has no message for a setup that never ran; the time-out box
        // offers the same choices (retry with a fresh download).
        Post(cvmsg::WM_INSTALL_TIMEOUT, 0);
        return kFailed;
    }
    Post(cvmsg::WM_INSTALL_RUNNING, 0);

    // Step 15: wait with the time-out.
    const int32_t timeout = cfg_.installTimeout;
    int32_t n = 0;
    for (;;) {
        // Each turn waits up to 1 s for the setup to exit, so n counts roughly one per second.
        auto r = setup.Wait(1000);
        if (r == cvos::ChildProcess::WaitResult::Exited) break;
        if (r == cvos::ChildProcess::WaitResult::Failed) cvos::SleepMs(1000);  // keep the one-second pace
        if (StopRequested(stop_point::kInstallWait)) return kFailed;
        // n goes up while it is at most timeout, so the time-out hits on turn timeout+2: with a
        // timeout of 600, turn 602 fails.
        if (n <= timeout) {
            ++n;
            continue;
        }
        ReportFlowError("DL016");
        CV_LOG << " Cmd nWaitSeconds timed out: " << timeout;
        Post(cvmsg::WM_INSTALL_TIMEOUT, 0);
        return kFailed;
    }
    // The install time is measured from just before the setup process was started.
    uint32_t m = SecondsSince(installStartTick);
    G("Other", "MInstallTime", std::to_string(m));
    CV_LOG << " install Finished, nWaitSeconds: " << n;
    F("InstallationSuccessful", "ProgramInstallSuccess",
      {{"ProgramInstallSuccessType", RetryOrFirst()}, {"MInstallTime", FuntionImpl::MakeRangeLabel(m, 3, "s")}});

    // Step 16: toolkit installs would run here.

    // Step 17: finish.
    cfg_.setInstallPhase(2);
    CV_LOG << " Cmd Finished, nWaitSeconds: " << n;
    G("Download", "6.ProgramFinsh", RetryOrFirst());
    G("Other", "InstallTime", std::to_string(SecondsSince(installStartTick)));
    std::string version = cfg_.getSoftwareVersion();
    if (!version.empty()) G("Other", "ProductVersion", version);
    uint32_t clearStart = cvos::GetTickCount();
    cfg_.deleteTempFiles();
    CV_LOG << "ClearAllFiles time:" << (cvos::GetTickCount() - clearStart);
    // Minutes since the download summary, truncated to two decimals and then printed with one:
    // 125000 ms gives 2.0833, then 2.08, then "2.1".
    double minutes = TruncateTwoDecimals((cvos::GetTickCount() - summaryTick_) / 60000.0);
    char minutesText[64];
    snprintf(minutesText, sizeof(minutesText), "%.1f", minutes);
    CV_LOG << " Install Totally Take " << minutesText << " minutes And Send To Server";
    // In auto-run mode the package files are deleted and a fresh instance of the downloader is
    // launched.
    if (FuntionImpl::IsAutoRun()) RestartForAutoRun();
    return 0;
}

uint32_t InstallRun::Run() {
    if (!PassPathGate()) return kFailed;
    if (StopRequested(stop_point::kBeforeUrlProbe)) return kFailed;
    // The path is copied after the gate so that FixInstallPathFor32Bit changes only the run's
    // copy.
    installPath_ = ctx_.installPath;
    downloadFolder_ = cfg_.getDownloadFolder();
    downloadUrl_ = cfg_.getCurrentDownloadUrl();

    // Its result is ignored; with no stop check inside, it returns true every time.
    ProbeVariantLink();

    // A URL shorter than 5 characters counts as empty. The config source becomes 2 and the window
    // gets failure code 14.
    if (downloadUrl_.size() < 5) {
        CV_LOG << "url is empty";
        cfg_.setConfigSource(2);
        ReportFlowError("DL023");
        Post(cvmsg::WM_DOWNLOAD_FAILED, 14);
        return kFailed;
    }

    FixInstallPathFor32Bit();

    downloadStartTick_ = cvos::GetTickCount();
    // The milliseconds from the attempt start to the download start.
    double tookMs = TruncateTwoDecimals(static_cast<double>(downloadStartTick_ - attemptStartTick_));
    CV_LOG << " Speed-Test Totally Take " << tookMs << " ms";
    FuntionImpl::GetIEProxyConfig();

    packagePath_ = downloadFolder_ + cfg_.getPackageFileName();
    taskInfoPath_ = packagePath_ + ".xml";
    // A factory from the context is used when one is given, else the default downloader.
    downloader_ = ctx_.makeDownloader ? ctx_.makeDownloader(ctx_.progressOwner) : MakePackageDownloader(ctx_.progressOwner);
    // With config source 2, the package and its task-info file are deleted, so the download cannot
    // resume and starts fresh.
    if (cfg_.getConfigSource() == 2) {
        CV_LOG << " Configure Load From File, clearAppData Before Download! ";
        unlink(packagePath_.c_str());
        unlink(taskInfoPath_.c_str());
    }

    downloadResult_ = DownloadMainPackage();
    // -2 means a stop request came between attempts.
    if (downloadResult_ == -2) return kFailed;

    if (cfg_.isToolkit) CV_LOG << "is toolkit, check subprogram";

    // The summary is reported even when every attempt failed.
    ReportDownloadSummary();
    if (StopRequested(stop_point::kAfterDownloadSummary)) return kFailed;

    if (downloadResult_ != 1) {
        // The last download result code travels to the window as wParam.
        Post(cvmsg::WM_DOWNLOAD_FAILED, static_cast<uintptr_t>(downloadResult_));
        CV_LOG << "download error return";
        return kFailed;
    }
    // A package that is not a Windows one ends here with 1, with no verification and no setup run.
    if (!CConfigure::isWindowsPackage(cfg_.getDownloadUrl())) {
        Post(cvmsg::WM_INSTALL_FINISHED_QUIET, 0);
        CV_LOG << "APP DownloaderSucceed";
        return 1;
    }
    return VerifyInstallAndFinish();
}

}  // namespace

// Uses ProgramW6432 when prefer64 is set and the variable is set and not empty; otherwise falls
// back to cvos::ProgramFilesFolder.
std::string GetProgramFilesDir(bool prefer64) {
    if (prefer64) {
        const char* native = std::getenv("ProgramW6432");
        if (native && *native) return native;
    }
    return cvos::ProgramFilesFolder();
}

uint32_t InstallThreadFunc(InstallWorkerContext& context) {
    // Each call builds a fresh InstallRun, so no state carries over from an earlier run.
    InstallRun run(context);
    return run.Run();
}

}  // namespace cvinstall
