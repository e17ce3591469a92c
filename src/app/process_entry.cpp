/*
 * Runs the installer process. It loads the skin and configuration, sets up logging and libcurl,
 * then passes start-up gates in order: crash-report mode, single instance, system check and
 * country. After that it shows the main window and runs its message loop. The gate exits and the
 * normal end call Shutdown, which tears down the window, skin, instance lock, user log and libcurl
 * in that order. Globals hold the start tick, the instance lock and the window class name passed
 * to the main window.
 */
#include "app/process_entry.h"

#include <curl/curl.h>

#include <cstdio>
#include <memory>

#include "app/skin_setup.h"
#include "config/configure.h"
#include "platform/os/debug_output.h"
#include "platform/os/special_folders.h"
#include "platform/os/thread.h"
#include "platform/kit/kit.h"
#include "telemetry/single_user_log.h"
#include "ui/localisation/language_rules.h"
#include "ui/main_window/install_ui_mainwnd.h"
#include "ui/message_box/message_box_wnd.h"
#include "util/function_impl.h"
#include "util/logging.h"

uint32_t ProcessStartTick = 0;
cvos::SingleInstance InstanceMutex;
std::string MainWindowClassName;

namespace {

// The main window, kept until the background threads that may still post to
// it or call its progress callback have been waited for.
std::unique_ptr<InstallUIMainWnd> MainWindow;

// Returns when the message loop ends or when creation fails; either way, wWinMain then waits for
// threads and shuts down.
void RunMainWindow() {
    CV_LOG << "new main window";
    MainWindow = std::make_unique<InstallUIMainWnd>();
    MainWindow->SetProcessInfo(ProcessStartTick, MainWindowClassName);
    if (MainWindow->Create(nullptr, "Lumora Pixelle", 0x800A0000, 0, 0, 0, 600, 400) == nullptr) {
        CV_LOG << "main window could not be created";
        return;
    }
    MainWindow->CenterWindow();
    MainWindow->ShowWindow(true, true);
    // A second start of the product brings this window to the front.
    cvos::WindowActivationListener activation;
    const cvkit::HWND hwnd = MainWindow->GetHWND();
    // Runs on the listener thread, so it only posts a restore command, using an hwnd captured by
    // value.
    activation.Start(MainWindowClassName, [hwnd] {
        cvkit::PostMessage(hwnd, cvkit::WM_SYSCOMMAND, cvkit::SC_RESTORE, 0);
    });
    cvkit::CPaintManagerUI::MessageLoop();
    activation.Stop();
}

// A start-up gate's message box, with no parent window.
void ShowGateBox(int kind) {
    // The box frees itself when its window is destroyed.
    auto* box = new MessageBoxWnd(kind, cvlocal::SystemLanguageToEnum());
    box->RunModal(nullptr);
}

// Authorising the executable in the Windows Firewall has no counterpart here.
void AuthorizeInFirewall(const std::string& exePath, const std::string& ruleName) {
    CV_LOG << " Firewall authorisation of " << exePath << " as " << ruleName
           << " is not available on this system, result -1";
}

void Shutdown() {
    CV_LOG << "clear resoure";
    // When a gate ends the process before RunMainWindow, MainWindow is empty and this does
    // nothing.
    MainWindow.reset();
    TermSkinResources();
    InstanceMutex.Release();
    CV_LOG << " Wait exit 3";
    CSingleUserLog::GetInstance().WaitThreadForExit();
    CV_LOG << " Wait exit 4";
    curl_global_cleanup();
    CV_LOG << " Wait exit 5";
}

}  // namespace

bool CrashReportArgument(const std::string& commandLine, std::string& argument) {
    // Everything after the first "-dmp " is the argument: "-x -dmp /tmp/a.dmp" gives "/tmp/a.dmp";
    // a trailing "-dmp" with no space does not match.
    auto pos = commandLine.find("-dmp ");
    if (pos == std::string::npos) return false;
    argument = commandLine.substr(pos + 5);
    return true;
}

int wWinMain(const std::string& commandLine) {
    // Taken before anything else and later handed to the main window through SetProcessInfo.
    ProcessStartTick = cvos::GetTickCount();
    // TODO(crash handling): install the crash handler that writes a minidump and relaunches with "-dmp ".
    cvos::OutputDebugString("进入下载器");
    SetupSkinResources();

    CConfigure& config = CConfigure::GetInstance();
    // Loaded before logging is configured, because the log path comes from the configuration.
    config.loadConfigureFile();

    std::string logPath = config.getLogFilePath();
    if (logPath.empty()) {
        cvos::OutputDebugString("日志目录获取为空");
    } else {
        cvos::OutputDebugString("设置日志信息");
        cvlog::ConfigureDefaultLogger(logPath);
    }

    CURLcode init = curl_global_init(CURL_GLOBAL_ALL);
    // A failed init is only logged, and start-up goes on.
    if (init != CURLE_OK) CV_LOG << "curl_global_init is error  code  = " << static_cast<int>(init);

    std::string dumpArgument;
    if (CrashReportArgument(commandLine, dumpArgument)) {
        // TODO(crash handling): PackAndUploadCrashDump(dumpArgument) zips the log and dump and uploads them.
        CV_LOG << " crash-report mode for " << dumpArgument << " is not built yet";
        // Returns before the instance lock is tried, so this mode never takes it.
        return 0;
    }

    CSingleUserLog& userLog = CSingleUserLog::GetInstance();
    userLog.InitReportInfo(config.downloaderId, config.siteId, FuntionImpl::ToUtf8(config.getSoftwareName()),
                           FuntionImpl::ToUtf8(config.getDownloadUrl()), config.isToolkit, config.mainPid);

    MainWindowClassName = "CV_UI_Frame_" + std::to_string(config.downloaderId);

    std::string mutexName = "VLY_Downloader_" + std::to_string(config.downloaderId);
    // Only AlreadyExists is gated, so Error goes on like Owned. An autorun start also goes on,
    // holding no lock, because a failed acquire leaves the object empty.
    if (InstanceMutex.TryAcquire(mutexName) == cvos::SingleInstance::Result::AlreadyExists) {
        bool windowFound = cvos::SingleInstance::FindWindow(MainWindowClassName);
        if (!FuntionImpl::IsAutoRun()) {
            CV_LOG << "mutex already exist";
            if (windowFound) {
                CV_LOG << "switch to existed window";
                // The result is ignored, since this process exits either way.
                cvos::SingleInstance::SwitchToWindow(MainWindowClassName);
            }
            Shutdown();
            return 0;
        }
    }

    // A department 2 product without support32System ends here when IsWow64 reports false, showing
    // box kind 13.
    if (config.department == 2 && !config.support32System && !FuntionImpl::IsWow64()) {
        CV_LOG << "product not support 32 system";
        userLog.AddUserLog("Other", "32bitStartupForbided", "", false);
        userLog.AddUserLog_funnel("StartDownloader", "32bitStartupForbided", "", "", false, false);
        ShowGateBox(13);
        Shutdown();
        return 0;
    }

    // A department 1 product ends here when the current country is not supported, showing box kind
    // 14.
    if (config.department == 1 && !config.IsSupportCurCountry(false)) {
        CV_LOG << "product not support current country";
        userLog.AddUserLog("Other", "CountryStartupForbided", "", false);
        userLog.AddUserLog_funnel("StartDownloader", "CountryStartupForbided", "", "", false, false);
        ShowGateBox(14);
        Shutdown();
        return 0;
    }

    AuthorizeInFirewall(cvos::ExecutablePath(), "Corvane_steup1.0.0.1");

    RunMainWindow();

    CV_LOG << " Wait exit 1";
    uint32_t waitStart = cvos::GetTickCount();
    // Must come before Shutdown, which destroys the main window that these threads may still post
    // to.
    config.WaitForAllThreadExit();
    // Unsigned subtraction survives the 32-bit wrap: a start of 4294967000 and an end of 704 give
    // 1000 ms, which is 1 s.
    uint32_t waitedSeconds = (cvos::GetTickCount() - waitStart) / 1000;
    userLog.AddUserLog_funnel("CloseDownloader", "WaitWindowThreadExit", "WaitTime",
                              FuntionImpl::MakeRangeLabel(waitedSeconds, 3, "s"), false, false);
    CV_LOG << "Wait exit 2";
    Shutdown();
    return 0;
}
