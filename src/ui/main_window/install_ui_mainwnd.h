// InstallUIMainWnd: the installer's one main window. Front page (product,
// install button, licence box, settings panel), running page (carousel, wait
// texts, progress bar) and result page (start or try again). It turns clicks
// into calls on the install pipeline and telemetry, and reacts to the custom
// messages the worker threads post to it. All of it runs on the UI thread
// except OnDownloadProgress, which only posts.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "download/download_impl.h"
#include "install/install_worker.h"
#include "install/window_messages.h"
#include "platform/kit/kit.h"
#include "ui/carousel/anima_ex.h"
#include "ui/main_window/disk_facts.h"

class CConfigure;

// Window timers of the main window.
namespace mainwnd_timer {
constexpr cvkit::UINT kDownloadCreep = 1920;   // 2000 ms: 65..69 after the download
constexpr cvkit::UINT kInstallCreep = 1921;    // from the package size: 70..98 while installing
constexpr cvkit::UINT kConnectWait = 1922;     // 1000 ms: wait texts at the start
constexpr cvkit::UINT kAlmostDoneWait = 1923;  // 1000 ms: wait text near the end of the download
constexpr cvkit::UINT kFinalRun = 1924;        // 100 ms: the bar runs to 100
constexpr cvkit::UINT kCarousel = 2000;        // animationInterval
constexpr cvkit::UINT kAutoInstall = 666;      // AutoRun: click install once
constexpr cvkit::UINT kAutoRetry = 888;        // AutoRun: click try again once
}  // namespace mainwnd_timer

class InstallUIMainWnd : public cvkit::WindowImplBase, public IDownloadProgressOwner, public IAnimaHost {
public:
    InstallUIMainWnd();
    ~InstallUIMainWnd() override;

    // The process entry hands over its start tick (for the time to the first
    // show) and the class name "CV_UI_Frame_%d" before Create.
    void SetProcessInfo(uint32_t startTick, const std::string& windowClassName) {
        processStartTick = startTick;
        className = windowClassName;
    }

    // ---- kit overrides ----
    std::string GetWindowClassName() const override;
    std::string GetSkinFile() override { return "InstallMainWnd.xml"; }
    cvkit::LRESULT HandleMessage(cvkit::UINT msg, cvkit::WPARAM wParam, cvkit::LPARAM lParam) override;
    void InitWindow() override;
    void Notify(cvkit::TNotifyUI& msg) override;
    void OnClick(cvkit::TNotifyUI& msg) override;
    cvkit::LRESULT OnClose(cvkit::UINT msg, cvkit::WPARAM wParam, cvkit::LPARAM lParam, bool& handled) override;
    cvkit::LRESULT HandleCustomMessage(cvkit::UINT msg, cvkit::WPARAM wParam, cvkit::LPARAM lParam,
                                       bool& handled) override;

    void LoadControls();
    void OnItemSelect(cvkit::TNotifyUI& msg);
    void OnSelectChange(cvkit::TNotifyUI& msg);
    void OnTimer(cvkit::UINT id);

    // ---- pages, progress and carousel ----
    int ShowMessageBox(int type, bool modal);
    void OnExit();
    void SetProgress(int n);
    void ShowFailLayout();
    void StartCarousel();
    void StopCarousel();
    void ResizeForSettings(int h);
    void SetBackdrop(bool on);
    int GetAnimaCount();
    int GetAnimaParam(int which) const override;
    std::string GetAnimaFontName() const override;
    int OpenBrowerDialog();

    // Download thread: only posts WM_SET_PROGRESS.
    void OnDownloadProgress(int64_t downloaded, int64_t total) override;

    // ---- languages ----
    void SetLanguage(int language);
    void SelectLanguageInCombo();
    std::string GetLocalizedText(const std::string& name) const;

    // ---- install pipeline ----
    int BeginInstallTask();
    bool AppIsRunning();
    bool IsCorrectInstallPath();
    int EnoughFreeSpace(bool checkDownloadDrive, int64_t needed, uint64_t& free);
    void MoveInstallPathToBestDrive();
    void RunStartApp();
    std::string GetMainExePath(std::string& subExe, int32_t& subId);

    // ---- failures ----
    int PingUrlAndReport();
    void ClearAPPData();
    bool CountRequestTooMuchTimes();

    // ---- state read by tests and the install worker ----
    const std::string& InstallPath() const { return installPath; }
    const std::string& DefaultInstallPath() const { return defaultInstallPath; }
    int PageState() const { return pageState; }
    bool AppLaunched() const { return appLaunched; }
    bool BannerReady() const { return bannerReady; }
    CAnimaEx* Animation() const { return animation.get(); }
    const std::string& InstallLabelFormat() const { return installLabelFormat; }
    cvkit::CPaintManagerUI& PaintManager() { return m_PaintManager; }
    std::string ClosePositionNow() const;

    // ---- seams for tests (the program leaves them alone) ----
    // Answers message boxes instead of showing them (kind -> 1 or 2).
    void SetMessageBoxAnswerer(std::function<int(int)> answer) { messageBoxAnswerer = std::move(answer); }
    // Disk facts (free space, mount points) for branches this machine cannot reach.
    void SetDiskFacts(std::shared_ptr<DiskFacts> facts) { disk = std::move(facts); }
    // Replaces the download engine of the install worker.
    void SetDownloaderFactory(std::function<std::unique_ptr<cvinstall::IPackageDownloader>(IDownloadProgressOwner*)> f) {
        makeDownloader = std::move(f);
    }
    // Starts no background threads at InitWindow (window-logic tests).
    void SetStartBackgroundThreads(bool start) { startBackgroundThreads = start; }
    // Starts no install worker in BeginInstallTask (window-logic tests).
    void SetStartInstallWorker(bool start) { startInstallWorker = start; }

private:
    CConfigure& Cfg() const;
    bool IsAutoRun() const;
    const char* RetryOrFirst() const;
    void ShowResultPage();
    void RunInstallSequence();
    void RunRetrySequence();
    void RunStartSequence();
    void ClickControl(cvkit::CControlUI* control);
    void OpenUrl(const std::string& url) const;
    bool IsRestartPending(const std::string& folder) const;
    void StartInstallWorker();

    // Controls (owned by the kit; any may be missing).
    cvkit::CControlUI* rootLayout = nullptr;
    cvkit::CTabLayoutUI* mainTab = nullptr;
    cvkit::CTabLayoutUI* pageTab = nullptr;
    cvkit::CTabLayoutUI* settingTab = nullptr;
    cvkit::CEditUI* installPathEdit = nullptr;
    cvkit::CProgressUI* progressBar = nullptr;
    cvkit::CLabelUI* installLabel = nullptr;
    cvkit::COptionUI* settingOption = nullptr;
    cvkit::CLabelUI* licenseLink = nullptr;
    cvkit::CCheckBoxUI* licenseCheckBox = nullptr;
    cvkit::CButtonUI* installButton = nullptr;
    cvkit::CLabelUI* licenseText = nullptr;
    cvkit::CComboUI* languageCombo = nullptr;
    cvkit::CLabelUI* failAdviceText = nullptr;
    cvkit::CControlUI* startShortcutText = nullptr;
    cvkit::CButtonUI* startAppButton = nullptr;
    cvkit::CButtonUI* retryButton = nullptr;
    cvkit::CContainerUI* bannerLayout = nullptr;
    cvkit::CContainerUI* bannerDots = nullptr;
    cvkit::CControlUI* installOkLayout = nullptr;
    cvkit::CControlUI* installFailLayout = nullptr;

    std::unique_ptr<CAnimaEx> animation;
    int pageState = 2;
    std::string installLabelFormat;
    std::string installPath;
    std::string defaultInstallPath;
    int animaCount = 0;
    unsigned animationInterval = 3000;
    bool appLaunched = false;
    int waitCounter = 0;
    bool bannerReady = false;
    bool firstInstallClick = true;
    uint32_t processStartTick = 0;
    std::string className;

    // The window's handle for the download thread (set once in InitWindow).
    std::atomic<cvkit::HWND> postTarget{nullptr};
    // One context per install attempt; a worker may still read its context
    // until the process waits for it at shutdown, so none is freed earlier.
    std::vector<std::unique_ptr<cvinstall::InstallWorkerContext>> workerContexts;
    std::unique_ptr<IInstallMessageSink> sink;

    std::function<int(int)> messageBoxAnswerer;
    std::shared_ptr<DiskFacts> disk;
    std::function<std::unique_ptr<cvinstall::IPackageDownloader>(IDownloadProgressOwner*)> makeDownloader;
    bool startBackgroundThreads = true;
    bool startInstallWorker = true;
};
