/*
 * Drives the installer's main window from start-up to close. InitWindow builds the default folder,
 * looks up the controls, sends the launch telemetry and arms the auto-run timer. Clicks and
 * notifications go through Notify and OnClick into the install, retry and start sequences. The
 * progress bar moves through WM_SET_PROGRESS posts from the download thread, the worker's custom
 * messages and window timers that creep the bar between fixed points. Control pointers may be null
 * when the skin lacks them, so uses check first, and the two wait timers share waitCounter, which
 * each resets when it starts.
 */
#include "ui/main_window/install_ui_mainwnd.h"

#include <unistd.h>

#include <cstdio>

#include "config/configure.h"
#include "install/install_worker.h"
#include "platform/os/process_spawn.h"
#include "platform/os/special_folders.h"
#include "platform/os/thread.h"
#include "telemetry/single_user_log.h"
#include "ui/carousel/anima_ex.h"
#include "ui/main_window/advice_url.h"
#include "ui/main_window/close_position.h"
#include "ui/main_window/progress_timers.h"
#include "ui/message_box/message_box_wnd.h"
#include "ui/message_box/open_url.h"
#include "ui/localisation/language_rules.h"
#include "util/function_impl.h"
#include "util/language_table.h"
#include "util/logging.h"

using namespace cvkit;
namespace timer = mainwnd_timer;

namespace {

// dynamic_cast yields null both when no control has the name and when it has another type, so
// callers test one null.
template <typename T>
T* Find(CPaintManagerUI& pm, const char* name) {
    return dynamic_cast<T*>(pm.FindControl(name));
}

// Posts the worker's messages into the window's loop; safe from any thread.
class WindowMessageSink : public IInstallMessageSink {
public:
    explicit WindowMessageSink(HWND hwnd) : hwnd_(hwnd) {}
    // Posting, not sending, lets a worker thread hand over a message without blocking on the UI
    // thread; lParam is always 0.
    void Post(unsigned msg, uintptr_t wParam) override { cvkit::PostMessage(hwnd_, msg, wParam, 0); }

private:
    HWND hwnd_;
};

CSingleUserLog& Log() { return CSingleUserLog::GetInstance(); }

// Sends a user-log event through the singleton; wait is passed on unchanged, and only
// RunStartSequence sets it.
void G(const char* category, const char* action, const std::string& label, bool wait = false) {
    Log().AddUserLog(category, action, label.c_str(), wait);
}

// Sends a funnel event with one key/value pair; both trailing flags passed to the log are always
// false.
void F(const std::string& category, const std::string& action, const std::string& key, const std::string& value) {
    Log().AddUserLog_funnel(category, action, key, value, false, false);
}

}  // namespace

// The program asks the system's disks; SetDiskFacts can later swap in another source.
InstallUIMainWnd::InstallUIMainWnd() : disk(std::make_shared<DiskFacts>()) {}

InstallUIMainWnd::~InstallUIMainWnd() = default;

CConfigure& InstallUIMainWnd::Cfg() const { return CConfigure::GetInstance(); }

bool InstallUIMainWnd::IsAutoRun() const { return FuntionImpl::IsAutoRun(); }

const char* InstallUIMainWnd::RetryOrFirst() const { return Cfg().isRetry ? "Retry" : "First"; }

std::string InstallUIMainWnd::GetWindowClassName() const {
    // An empty name from SetProcessInfo falls back to the fixed class name.
    return className.empty() ? std::string("CV_UI_Frame") : className;
}

LRESULT InstallUIMainWnd::HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam) {
    // Timers are handled here first and every message, timers included, still goes on to the base
    // handler.
    if (msg == WM_TIMER) OnTimer(static_cast<UINT>(wParam));
    return WindowImplBase::HandleMessage(msg, wParam, lParam);
}

// ---------------------------------------------------------------- start-up

int InstallUIMainWnd::GetAnimaCount() {
    CV_LOG << "start get banner count";
    int n = 1;
    for (;; ++n) {
        char path[64];
        std::snprintf(path, sizeof(path), "skin\\anima\\%d.png", n);
        if (CPaintManagerUI::GetImage(path) == nullptr) break;
    }
    return n - 1;
}

void InstallUIMainWnd::InitWindow() {
    // postTarget is set before anything else so a download thread started later can post progress
    // to this window.
    postTarget = GetHWND();
    sink = std::make_unique<WindowMessageSink>(GetHWND());
    CConfigure& cfg = Cfg();

    if (m_PaintManager.GetRoot() == nullptr) {
        // Without its form the window has nothing a person could click, not
        // even a close button: end the run instead of waiting for ever.
        CV_LOG << " the main window's form could not be loaded; closing the window";
        PostMessage(WM_CLOSE, 0, 0);
        return;
    }
    // The banner count must be known before LoadControls, which trims the banner dots down to it.
    animaCount = GetAnimaCount();
    m_PaintManager.SetDefaultDisabledColor(0xFFFFFFFF);

    std::string path = cvinstall::GetProgramFilesDir(true) + "/" + "Lumora";
    const std::string name = cfg.getSoftwareName();
    // The software name is appended only when the folder path does not already contain it, so a
    // name that is a substring of the path is never added twice.
    if (path.find(name) == std::string::npos) path += "/" + name;
    defaultInstallPath = path;
    // Both copies start equal; defaultInstallPath stays fixed so RunInstallSequence can tell
    // whether the user changed the folder, and LoadControls puts it in the edit box.
    installPath = path;

    rootLayout = m_PaintManager.FindControl("root_layout");
    LoadControls();
    // Runs after LoadControls because the height depends on the settings option found there; -1
    // asks for the default height.
    ResizeForSettings(-1);

    if (startBackgroundThreads) {
        CConfigure* c = &cfg;
        // The thread gets a raw pointer to the configuration singleton, and its handle is handed
        // to the configuration to keep.
        auto query = cvos::ThreadHandle::Start([c] {
            CV_LOG << "first get download info";
            c->getDownloadInfoServer(false);
        });
        cfg.addThreadHandle(query);
        // The sub-program list and the privacy links come from the content
        // services, which this build does not have yet: the skin's links stay.
        CV_LOG << " sub-program and privacy-link queries are not built yet; the product file's values stay";
    }
    animationInterval = 3000;

    std::string iconBytes;
    // The window icon is set only when the logo resource can be read; otherwise the window keeps
    // its default icon.
    if (CPaintManagerUI::ReadResourceFile("skin\\logo.png", iconBytes)) SetIcon(iconBytes);

    const FuntionImpl::FileVersionStrings version = FuntionImpl::GetFileVersionStrings(cvos::ExecutablePath());
    CV_LOG << " Downloader info: " << version.productName << "(" << version.productVersion
           << "), 64Bit: " << (FuntionImpl::IsWow64() ? "True" : "False") << ", proc_id=" << getpid();
    int width = 0, height = 0;
    const double scale = FuntionImpl::GetScreenScale(width, height);
    CV_LOG << " Screen: " << width << "*" << height << ", " << scale;
    CV_LOG << " Request For Product Config -- " << "[Downloader Id]: " << cfg.downloaderId
           << " [Site Id]: " << cfg.siteId << " [Language Id]: " << cfg.languageId;

    // Paired with the CrashRate Close event in OnClose.
    G("CrashRate", "Start", "");

    const char* kProfileKey = "SOFTWARE\\Corvane\\Downloader2.5.0";
    // The registry value marks that the machine facts were already sent, so the OS, language and
    // resolution events go out only while it is empty and it is written right after.
    if (FuntionImpl::RegReadString(FuntionImpl::RegRoot::LocalMachine, kProfileKey, "GA_PC").empty()) {
        float osVersion = 0;
        const std::string osName = FuntionImpl::GetOsVersionName(osVersion);
        G("PC", "SysOS", osName + (FuntionImpl::IsWow64() ? " 64bit" : " 32bit"));
        G("PC", "SysLanguage", FuntionImpl::GetUiLanguageName());
        char resolution[32];
        std::snprintf(resolution, sizeof(resolution), "%d*%d", width, height);
        G("PC", "SysScreenResolution", resolution);
        FuntionImpl::RegWriteString(FuntionImpl::RegRoot::LocalMachine, kProfileKey, "GA_PC", "1");
    }

    G("Download", "1.Launch", "");
    // Unsigned subtraction wraps modulo 2^32, so a tick counter that rolled over between start and
    // show still gives the right elapsed milliseconds.
    const uint32_t shown = cvos::GetTickCount() - processStartTick;
    G("Other", "ClickToShowTime", std::to_string(shown));
    // The funnel gets the elapsed time in whole seconds: 4500 ms becomes 4 before the range label
    // is made.
    F("StartDownloader", "Start", "ClickToShowTime", FuntionImpl::MakeRangeLabel(shown / 1000, 3, "s"));

    // In auto-run the install button is clicked by the kAutoInstall timer two seconds after the
    // window is ready.
    if (IsAutoRun()) cvkit::SetTimer(GetHWND(), timer::kAutoInstall, 2000);
}

void InstallUIMainWnd::LoadControls() {
    CV_LOG << "start init load controls";
    CPaintManagerUI& pm = m_PaintManager;
    mainTab = Find<CTabLayoutUI>(pm, "main_tablayout");
    pageTab = Find<CTabLayoutUI>(pm, "page_layout");
    settingTab = Find<CTabLayoutUI>(pm, "set_layout");
    installPathEdit = Find<CEditUI>(pm, "install_file_path_edit");
    progressBar = Find<CProgressUI>(pm, "install_progress");
    installLabel = Find<CLabelUI>(pm, "install_label");
    settingOption = Find<COptionUI>(pm, "install_setting");
    licenseLink = Find<CLabelUI>(pm, "license_link");
    licenseCheckBox = Find<CCheckBoxUI>(pm, "license_checkbox");
    installButton = Find<CButtonUI>(pm, "install_btn");
    licenseText = Find<CLabelUI>(pm, "license_text");
    languageCombo = Find<CComboUI>(pm, "language_combox");
    failAdviceText = Find<CLabelUI>(pm, "text_fail_advice");
    startShortcutText = pm.FindControl("text_startshortcut");
    startAppButton = Find<CButtonUI>(pm, "start_app");
    retryButton = Find<CButtonUI>(pm, "retry_btn");
    bannerLayout = Find<CContainerUI>(pm, "hor_banner");
    bannerDots = Find<CContainerUI>(pm, "hor_option");
    installOkLayout = pm.FindControl("layout_install_ok");
    installFailLayout = pm.FindControl("layout_install_fail");

    if (CControlUI* extra = pm.FindControl("extra_text")) extra->SetText("");
    // Auto-run always starts with the licence accepted; otherwise the configuration decides.
    if (licenseCheckBox != nullptr) licenseCheckBox->SetCheck(IsAutoRun() ? true : Cfg().chooseLicense, true);
    if (bannerDots != nullptr) {
        // Removes trailing dots beyond the banner count: with 5 dots and 3 banners it removes
        // indices 4 and 3, and with no banners it removes every dot.
        for (int i = bannerDots->GetCount() - 1; i >= animaCount && i >= 0; --i) bannerDots->RemoveAt(i);
    }
    if (!defaultInstallPath.empty() && installPathEdit != nullptr) installPathEdit->SetText(defaultInstallPath);

    const std::vector<std::string>& list = Cfg().languageList;
    if (!list.empty() && languageCombo != nullptr) {
        // Walks backwards so removing an item does not shift the indices still to be visited; an
        // empty language list keeps every item.
        for (int i = languageCombo->GetCount() - 1; i >= 0; --i) {
            CControlUI* item = languageCombo->GetItemAt(i);
            bool keep = false;
            // An item is kept when its user data equals any listed code; an item read back as null
            // is always removed.
            for (const auto& code : list) keep = keep || (item != nullptr && item->GetUserData() == code);
            if (!keep) languageCombo->RemoveAt(i);
        }
    }
    // Runs whether or not the list trimmed the combo.
    SelectLanguageInCombo();
    CV_LOG << "end init load controls";
}

// ----------------------------------------------------------- notifications

void InstallUIMainWnd::OpenUrl(const std::string& url) const { OpenWithDesktop(url); }

void InstallUIMainWnd::Notify(TNotifyUI& msg) {
    // The link type is compared without case, while the three dispatches below compare exactly.
    if (EqualsNoCase(msg.sType, DUI_MSGTYPE_LINK)) {
        if (msg.pSender != nullptr && msg.pSender == licenseLink) {
            const std::string code = FuntionImpl::GetLanguageCode(Cfg().getUiLanguage());
            // wParam tells which link in the licence text was hit: 0 opens the privacy page, 1 the
            // licence page, and any other value does nothing.
            if (msg.wParam == 0) {
                const std::string url = Cfg().getLocalizedPrivacyUrl(code);
                CV_LOG << " Open Privacy Url: " << url;
                OpenUrl(url);
            } else if (msg.wParam == 1) {
                const std::string url = Cfg().getLocalizedLicenseUrl(code);
                CV_LOG << " Open License Url: " << url;
                OpenUrl(url);
            }
        } else if (msg.pSender != nullptr && msg.pSender == failAdviceText) {
            // The advice link reports the click even when no download URL exists and nothing
            // opens.
            G("Download", "8-2.ClickInstallLink", RetryOrFirst());
            F("DownFail", "ClickInstallLink", "ClickInstallLinkType", RetryOrFirst());
            std::string url = Cfg().getCurrentDownloadUrl();
            if (!url.empty()) {
                std::string exe = cvos::ExecutablePath();
                const size_t slash = exe.rfind('/');
                // Only the executable's file name, the part after the last '/', goes to AdviceUrl;
                // a path with no '/' is used whole.
                url = AdviceUrl(url, slash == std::string::npos ? exe : exe.substr(slash + 1));
                CV_LOG << " Open Advice Url: " << url;
                OpenUrl(url);
            }
        }
    }
    // A link notification also reaches this chain, but matches none of its types.
    if (msg.sType == DUI_MSGTYPE_CLICK) OnClick(msg);
    else if (msg.sType == DUI_MSGTYPE_ITEMSELECT) OnItemSelect(msg);
    else if (msg.sType == DUI_MSGTYPE_SELECTCHANGED) OnSelectChange(msg);
}

// Builds a click notification so the auto-run and auto-start timers take the same path as a user's
// click; a null control does nothing.
void InstallUIMainWnd::ClickControl(CControlUI* control) {
    if (control == nullptr) return;
    TNotifyUI msg;
    msg.sType = DUI_MSGTYPE_CLICK;
    msg.pSender = control;
    OnClick(msg);
}

// Dispatch is by control name; names not listed are ignored, and both close buttons and cancel go
// through OnExit, which may ask first.
void InstallUIMainWnd::OnClick(TNotifyUI& msg) {
    if (msg.pSender == nullptr) return;
    const std::string& name = msg.pSender->GetName();
    if (name == "closebtn") {
        CV_LOG << " Click close button";
        OnExit();
    } else if (name == "minbtn") {
        CV_LOG << " Click minisize button";
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == "install_minbtn") {
        CV_LOG << " Click install_minbtn button";
        SendMessage(WM_SYSCOMMAND, SC_MINIMIZE, 0);
    } else if (name == "install_closebtn") {
        CV_LOG << " Click install_closebtn button";
        OnExit();
    } else if (name == "install_btn") {
        RunInstallSequence();
    } else if (name == "finish_btn") {
        Close(0);
    } else if (name == "browser_btn") {
        CV_LOG << " Click brower folder button";
        OpenBrowerDialog();
    } else if (name == "cancel_btn") {
        OnExit();
    } else if (name == "retry_btn") {
        RunRetrySequence();
    } else if (name == "start_app") {
        RunStartSequence();
    }
}

void InstallUIMainWnd::RunInstallSequence() {
    CConfigure& cfg = Cfg();
    CV_LOG << " Click install button";
    G("Download", "2.DownStart", "");
    F("StartDownloader", "ClickToInstall", "", "");
    // With the box unchecked, box 15 asks for consent; only answer 1 goes on and ticks the box,
    // any other answer stops before the install starts.
    if (licenseCheckBox != nullptr && !licenseCheckBox->GetCheck()) {
        const int r = ShowMessageBox(15, true);
        if (r != 1) {
            CV_LOG << "not agree Privacy Policy and User License Agreement";
            F("StartDownloader", "PrivacyAgreementPopup", "PrivacyAgreementPopupType", "Disagree");
            return;
        }
        F("StartDownloader", "PrivacyAgreementPopup", "PrivacyAgreementPopupType", "Agree and install");
        licenseCheckBox->SetCheck(true, false);
    }
    const std::string languageName = GetLanguageInfo(cfg.getUiLanguage()).englishName;
    G("Other", "SetLanguage", languageName);
    F("Download", "SetLanguage", "SetLanguageType", languageName);
    // The edit box's text wins over installPath; here the path only decides the SetPath event and
    // the log line.
    const std::string path = installPathEdit != nullptr ? installPathEdit->GetText() : installPath;
    if (path != defaultInstallPath) {
        G("Other", "SetPath", "");
        F("Download", "SetPath", "", "");
    }
    CV_LOG << "BeginInstallTask  final Language is: " << languageName << " final install path: " << path;
    // The start date and hour are reported once per window, not again on later install clicks.
    if (firstInstallClick) {
        firstInstallClick = false;
        const std::string now = FuntionImpl::GetChinaTimeText();
        // Characters 0–9 are sent as the date and 11–12 as the hour; a text shorter than 13
        // characters sends an empty hour.
        const std::string date = now.substr(0, 10);
        const std::string hour = now.size() >= 13 ? now.substr(11, 2) : "";
        G("Download", "StartTimeDate", date);
        G("Download", "StartTimeHour", hour);
        Log().AddUserLog_funnel("Download", "StartTime", {{"StartTimeDate", date}, {"StartTimeHour", hour}}, false,
                                false);
    }
    BeginInstallTask();
}

void InstallUIMainWnd::RunRetrySequence() {
    CConfigure& cfg = Cfg();
    CV_LOG << " User click try again button to retry";
    // The label is taken before isRetry is set, so the first retry is still reported as First and
    // later events as Retry.
    const std::string label = RetryOrFirst();
    G("Download", "8-1.ClickTryAgain", label);
    F("DownFail", "ClickTryAgain", "ClickTryAgainType", label);
    cfg.isRetry = true;
    if (cfg.isToolkit && cfg.getSubProgramCount() == 0)
        CV_LOG << " sub-program query is not built yet; the retry goes on without it";
    BeginInstallTask();
}

void InstallUIMainWnd::RunStartSequence() {
    CConfigure& cfg = Cfg();
    CV_LOG << " click to run app";
    if (CConfigure::isWindowsPackage(cfg.getDownloadUrl())) {
        // When the net-frame check will show, gifDuration drops to 0, and that makes the launch
        // event wait for its send.
        if (FuntionImpl::WillShowNetFrameCheck(installPath)) cfg.gifDuration = 0;
        G("Download", "7.ProgramLaunch", "", cfg.gifDuration == 0);
        F("Launch", "ProgramLaunch", "ProgramLaunchType",
          cfg.needStartFlag == 1 ? "ProgramLaunchAutomatic" : "ProgramLaunchManual");
        RunStartApp();
    } else {
        CV_LOG << " show the apk file";
        const std::string p = cfg.getDownloadFolder() + cfg.getPackageFileName();
        // The file manager shows the folder that holds the package.
        const size_t slash = p.rfind('/');
        // substr keeps the trailing '/', so the folder is opened rather than the package file; a
        // path with no '/' is opened as is.
        OpenUrl(slash == std::string::npos ? p : p.substr(0, slash + 1));
    }
}

void InstallUIMainWnd::OnSelectChange(TNotifyUI& msg) {
    CControlUI* sender = msg.pSender;
    if (sender == nullptr) return;
    if (sender == licenseCheckBox) {
        const bool checked = licenseCheckBox->GetCheck();
        // Only ticking the box is reported; unticking is just logged.
        if (checked) F("StartDownloader", "PrivacyAgreement", "", "");
        CV_LOG << "change license box " << (checked ? "1" : "0");
        return;
    }
    auto* option = dynamic_cast<COptionUI*>(sender);
    if (option != nullptr && option->GetGroup() == "image_play_option") {
        // Dot clicks are ignored while a slide change runs, so a switch is never started in the
        // middle of another.
        if (animation != nullptr && animation->IsBusy()) return;
        if (option->IsSelected()) {
            if (animation != nullptr) {
                auto* parent = dynamic_cast<CContainerUI*>(option->GetParent());
                if (parent != nullptr) animation->SwitchTo(parent->GetItemIndex(option));
            }
        } else {
            // A dot that loses its selection stops the carousel and rearms its timer, so the next
            // automatic slide waits a full interval.
            StopCarousel();
            cvkit::SetTimer(GetHWND(), timer::kCarousel, animationInterval);
        }
        return;
    }
    if (sender == settingOption) {
        CV_LOG << "show setting option";
        if (settingTab != nullptr) {
            ResizeForSettings(-1);
            // SetBackdrop does nothing on this platform, so only the resize has an effect.
            SetBackdrop(settingTab->GetCurSel() == 1);
        }
    }
}

void InstallUIMainWnd::OnItemSelect(TNotifyUI& msg) {
    if (languageCombo == nullptr || msg.pSender != languageCombo) return;
    CControlUI* item = languageCombo->GetItemAt(languageCombo->GetCurSel());
    // A missing selected item passes an empty code to LanguageFromCode.
    const std::string code = item != nullptr ? item->GetUserData() : "";
    CV_LOG << "change langauge to :" << code;
    SetLanguage(LanguageFromCode(code));
}

// ------------------------------------------------------------------ timers

void InstallUIMainWnd::OnTimer(UINT id) {
    const HWND hwnd = GetHWND();
    // Phase and bar value are read once before the switch, so each case works from the value at
    // the start of the tick.
    const int phase = Cfg().getInstallPhase();
    const int value = progressBar != nullptr ? progressBar->GetValue() : 0;
    switch (id) {
    case timer::kCarousel:
        if (animation != nullptr) animation->Next();
        break;
    case timer::kDownloadCreep:
        // The rules get the value the bar would take; once they refuse it, this timer stops for
        // good.
        if (progress_rules::DownloadCreep(phase, value + 1) == progress_rules::Tick::Set) SetProgress(value + 1);
        else cvkit::KillTimer(hwnd, timer::kDownloadCreep);
        break;
    case timer::kInstallCreep:
        if (progress_rules::InstallCreep(phase, value + 1) == progress_rules::Tick::Set) {
            SetProgress(value + 1);
        } else {
            cvkit::KillTimer(hwnd, timer::kInstallCreep);
            // Example: the creep stops at 98, so value + 1 is 99 and kFinalRun starts; it sets 99
            // and then 100, and the tick after that posts success.
            if (value + 1 < 100) cvkit::SetTimer(hwnd, timer::kFinalRun, 100);
            else PostMessage(cvmsg::WM_INSTALL_SUCCEEDED, 0, 0);
        }
        break;
    case timer::kConnectWait:
        // The counter advances even with the label missing, so the timer still stops at its
        // eleventh tick.
        ++waitCounter;
        if (installLabel == nullptr) break;
        // At one tick per second the texts change after 3, 6 and 11 seconds, and only the last
        // step stops the timer.
        if (waitCounter == 3) installLabel->SetText(GetLocalizedText("wait_text_2"));
        else if (waitCounter == 6) installLabel->SetText(GetLocalizedText("wait_text_3"));
        else if (waitCounter == 11) {
            cvkit::KillTimer(hwnd, timer::kConnectWait);
            installLabel->SetText(GetLocalizedText("wait_text_4"));
        }
        break;
    case timer::kAlmostDoneWait:
        ++waitCounter;
        // The near-end text shows after five seconds and the timer stops.
        if (waitCounter == 5) {
            cvkit::KillTimer(hwnd, timer::kAlmostDoneWait);
            if (installLabel != nullptr) installLabel->SetText(GetLocalizedText("wait_text_5"));
        }
        break;
    case timer::kFinalRun:
        if (value + 1 <= 100) {
            SetProgress(value + 1);
        } else {
            cvkit::KillTimer(hwnd, timer::kFinalRun);
            PostMessage(cvmsg::WM_INSTALL_SUCCEEDED, 0, 0);
        }
        break;
    case timer::kAutoInstall:
        // Without auto-run the timer is not killed and keeps checking on each tick; the click
        // happens only once, since the timer is killed first.
        if (IsAutoRun()) {
            cvkit::KillTimer(hwnd, timer::kAutoInstall);
            ClickControl(installButton);
        }
        break;
    case timer::kAutoRetry:
        if (IsAutoRun()) {
            cvkit::KillTimer(hwnd, timer::kAutoRetry);
            ClickControl(retryButton);
        }
        break;
    default:
        break;
    }
}

// With the label or bar missing nothing happens at all, not even the timers below.
void InstallUIMainWnd::SetProgress(int n) {
    if (installLabel == nullptr || progressBar == nullptr) return;
    const HWND hwnd = GetHWND();
    // The rules decide from the requested value and the install phase whether to show it or start
    // a wait text instead.
    switch (progress_rules::ClassifySetProgress(n, Cfg().getInstallPhase())) {
    case progress_rules::SetAction::StartConnectWait:
        // The wait text and counter reset only when the timer really starts; in both wait cases
        // the bar keeps its old value.
        if (cvkit::SetTimer(hwnd, timer::kConnectWait, 1000)) {
            waitCounter = 0;
            installLabel->SetText(GetLocalizedText("wait_text_1"));
        }
        return;
    case progress_rules::SetAction::StartAlmostDone:
        if (cvkit::SetTimer(hwnd, timer::kAlmostDoneWait, 1000)) waitCounter = 0;
        return;
    case progress_rules::SetAction::Show:
        break;
    }
    // Any real value above 0 ends the connect wait, and only 100 ends the near-end wait.
    if (n > 0) cvkit::KillTimer(hwnd, timer::kConnectWait);
    if (n > 99) cvkit::KillTimer(hwnd, timer::kAlmostDoneWait);
    installLabel->SetText(cvlocal::FormatPercentLabel(installLabelFormat, static_cast<double>(n)));
    progressBar->SetValue(n);
}

// --------------------------------------------------------- custom messages

void InstallUIMainWnd::ShowResultPage() {
    if (mainTab != nullptr) mainTab->SelectItem(0);
    if (pageTab != nullptr) pageTab->SelectItem(1);
    // pageState 1 makes OnExit close without a question once the result page is up.
    pageState = 1;
    // The fail layout's visibility, set earlier by ShowFailLayout, decides what is logged.
    const bool failed = installFailLayout != nullptr && installFailLayout->IsVisible();
    CV_LOG << " show result page: " << (failed ? "install fail" : "install ok");
}

LRESULT InstallUIMainWnd::HandleCustomMessage(UINT msg, WPARAM wParam, LPARAM, bool& handled) {
    // handled is left false in every case.
    handled = false;
    const HWND hwnd = GetHWND();
    CConfigure& cfg = Cfg();
    switch (msg) {
    case cvmsg::WM_CLEAR_APP_DATA:
        ClearAPPData();
        break;
    case cvmsg::WM_DOWNLOAD_FAILED:
        cvkit::KillTimer(hwnd, timer::kConnectWait);
        // wParam 0 shows no box and does no ping, but the fail page still follows; 9 and 10 show
        // their own boxes, 11 counts the request and shows box 10, and any other value shows box
        // 8.
        if (wParam != 0) {
            PingUrlAndReport();
            if (wParam == 9) {
                ShowMessageBox(9, true);
            } else if (wParam == 10) {
                ShowMessageBox(10, true);
            } else if (wParam == 11) {
                CountRequestTooMuchTimes();
                ShowMessageBox(10, true);
            } else {
                ShowMessageBox(8, true);
            }
        }
        G("Download", "8.DownFail", RetryOrFirst());
        F("DownFail", "DownFailReason", "DownFailError", "error_page_2");
        ShowFailLayout();
        StopCarousel();
        ShowResultPage();
        break;
    case cvmsg::WM_INSTALL_FINISHED_QUIET:
        SetProgress(100);
        StopCarousel();
        ShowResultPage();
        break;
    case cvmsg::WM_DOWNLOAD_COMPLETE:
        // The download ends at 65; kDownloadCreep then moves the bar one step every two seconds
        // while the rules allow.
        SetProgress(65);
        cvkit::SetTimer(hwnd, timer::kDownloadCreep, 2000);
        break;
    case cvmsg::WM_INSTALL_RUNNING:
        // The download creep stops before the bar jumps to 70, so it cannot keep stepping under
        // the install creep.
        cvkit::KillTimer(hwnd, timer::kDownloadCreep);
        SetProgress(70);
        cvkit::SetTimer(hwnd, timer::kInstallCreep,
                        progress_rules::InstallCreepPeriodMs(cfg.getTotalDownloadedBytes()));
        break;
    case cvmsg::WM_INSTALL_TIMEOUT:
        cvkit::KillTimer(hwnd, timer::kAlmostDoneWait);
        cvkit::KillTimer(hwnd, timer::kInstallCreep);
        F("DownFail", "DownFailReason", "DownFailError", "error_page_3");
        ShowMessageBox(6, true);
        ShowFailLayout();
        StopCarousel();
        ShowResultPage();
        break;
    case cvmsg::WM_INSTALL_SUCCEEDED:
        SetProgress(100);
        StopCarousel();
        ShowResultPage();
        if (startAppButton != nullptr) startAppButton->SetVisible(true);
        if (startShortcutText != nullptr) startShortcutText->SetVisible(false);
        if (IsAutoRun() || cfg.needStartFlag == 1) {
            CV_LOG << "after install auto start";
            // Posting rather than calling lets the result page finish first; the message then
            // clicks start_app through ClickControl.
            PostMessage(cvmsg::WM_AUTO_START_APP, 0, 0);
        }
        break;
    case cvmsg::WM_PACKAGE_CHECK_FAILED:
        cvkit::KillTimer(hwnd, timer::kDownloadCreep);
        F("DownFail", "DownFailReason", "DownFailError", "error_page_4");
        ShowMessageBox(7, true);
        ShowFailLayout();
        StopCarousel();
        ShowResultPage();
        break;
    case cvmsg::WM_SET_PROGRESS:
        // Only forward moves are applied, so a late or repeated post from the download thread
        // never moves the bar back.
        if (progressBar != nullptr && static_cast<int>(wParam) > progressBar->GetValue())
            SetProgress(static_cast<int>(wParam));
        break;
    case cvmsg::WM_AUTO_START_APP:
        ClickControl(startAppButton);
        break;
    case cvmsg::WM_BANNER_READY:
        bannerReady = true;
        if (animation != nullptr) animation->UseServerBanners();
        break;
    case cvmsg::WM_CHECK_INSTALL_PATH:
        if (IsCorrectInstallPath()) {
            // The worker reads its copy of the folder once the state says 1.
            if (!workerContexts.empty()) workerContexts.back()->installPath = installPath;
            // An incorrect path leaves the state unchanged.
            cfg.setInstallPathState(1);
        }
        break;
    default:
        break;
    }
    return 0;
}

void InstallUIMainWnd::ShowFailLayout() {
    if (installOkLayout != nullptr) installOkLayout->SetVisible(false);
    if (installFailLayout != nullptr) installFailLayout->SetVisible(true);
    // The start button is shown on the fail page too, and the shortcut text is hidden.
    if (startAppButton != nullptr) startAppButton->SetVisible(true);
    if (startShortcutText != nullptr) startShortcutText->SetVisible(false);
    // In auto-run the retry button is clicked one second after the fail page shows.
    if (IsAutoRun()) cvkit::SetTimer(GetHWND(), timer::kAutoRetry, 1000);
}

void InstallUIMainWnd::StartCarousel() {
    // The carousel object is made and initialised once, and only when both banner containers
    // exist; every call rearms the timer.
    if (animation == nullptr && bannerLayout != nullptr && bannerDots != nullptr) {
        animation = std::make_unique<CAnimaEx>(this, bannerLayout, bannerDots);
        animation->Init();
    }
    cvkit::SetTimer(GetHWND(), timer::kCarousel, animationInterval);
}

void InstallUIMainWnd::StopCarousel() { cvkit::KillTimer(GetHWND(), timer::kCarousel); }

int InstallUIMainWnd::GetAnimaParam(int which) const {
    switch (which) {
    case 0: return animaCount;
    case 1: return 650;
    case 2: return 300;
    default: return 0;
    }
}

std::string InstallUIMainWnd::GetAnimaFontName() const { return LanguageFontFace(Cfg().getUiLanguage()); }

void InstallUIMainWnd::OnDownloadProgress(int64_t downloaded, int64_t total) {
    CConfigure& cfg = Cfg();
    const int current = cfg.isToolkit ? cfg.getCurrentSubProgram() : -1;
    const progress_rules::Span span =
        progress_rules::DownloadSpan(cfg.isToolkit, current, cfg.isToolkit ? cfg.getSubProgramCount() : 0);
    // exchange returns the old flag, so only the first progress call of a non-toolkit download
    // reports the size; for example 5242880 bytes gives "5.00MB".
    if (current == -1 && !cfg.packageSizeReported.exchange(true)) {
        char size[64];
        std::snprintf(size, sizeof(size), "%.2fMB", static_cast<double>(total) / 1048576.0);
        G("Other", "PackageSize", size);
    }
    const int percent = progress_rules::DownloadPercent(downloaded, total, span);
    // Runs on the download thread, so the window is reached only through the atomic handle and a
    // post; a null handle drops the update.
    if (HWND hwnd = postTarget.load()) cvkit::PostMessage(hwnd, cvmsg::WM_SET_PROGRESS, static_cast<WPARAM>(percent), 0);
}

// ------------------------------------------------------------------- close

int InstallUIMainWnd::ShowMessageBox(int type, bool modal) {
    CV_LOG << " ShowMsgBox: " << type;
    // A test answerer replaces the box entirely and nothing is shown.
    if (messageBoxAnswerer) return messageBoxAnswerer(type);
    // The window is restored first so the box is not left over a hidden or minimised window.
    cvkit::ShowWindow(GetHWND(), SW_SHOWNORMAL);
    // The box frees itself when its window is destroyed.
    auto* box = new MessageBoxWnd(type, Cfg().getUiLanguage());
    // Without modal the box has no owner window.
    const int r = box->RunModal(modal ? GetHWND() : nullptr);
    return r;
}

void InstallUIMainWnd::OnExit() {
    CV_LOG << "on exit";
    // On the result page the window hides and closes without asking.
    if (pageState == 1) {
        cvkit::ShowWindow(GetHWND(), SW_HIDE);
        Close(0);
        return;
    }
    // pageState, which starts at 2, is also the box type, and only answer 2 closes.
    if (ShowMessageBox(pageState, true) == 2) Close(0);
}

std::string InstallUIMainWnd::ClosePositionNow() const {
    ClosePositionState state;
    // haveTabs is cleared when a control the chosen branch needs is missing, so ClosePosition
    // returns "".
    state.haveTabs = mainTab != nullptr && pageTab != nullptr;
    if (mainTab != nullptr) state.mainTab = mainTab->GetCurSel();
    if (pageTab != nullptr) state.pageTab = pageTab->GetCurSel();
    // On the running tab the bar's value picks the code: 66 gives close04, and a missing bar gives
    // "".
    if (state.mainTab == 1 && progressBar == nullptr) state.haveTabs = false;
    state.progress = progressBar != nullptr ? progressBar->GetValue() : 0;
    if (state.mainTab == 0 && state.pageTab == 1 && installFailLayout == nullptr) state.haveTabs = false;
    state.failLayoutVisible = installFailLayout != nullptr && installFailLayout->IsVisible();
    state.appLaunched = appLaunched;
    return ClosePosition(state);
}

LRESULT InstallUIMainWnd::OnClose(UINT, WPARAM, LPARAM, bool& handled) {
    CV_LOG << "OnClose()...";
    // The close position is read before the quit message, while the controls still hold their
    // state.
    const std::string code = ClosePositionNow();
    G("CrashRate", "Close", code);
    F("CloseDownloader", "Close", "ClosePosition", code);
    // handled stays false, so closing still goes on after the quit is posted.
    cvkit::PostQuitMessage(0);
    handled = false;
    return 0;
}

// ---------------------------------------------------------- folder, layout

int InstallUIMainWnd::OpenBrowerDialog() {
    std::string p = cvkit::BrowseForFolder(GetHWND(), "", installPathEdit != nullptr ? installPathEdit->GetText() : "");
    // A cancelled dialog returns -1 and leaves the edit box as it was.
    if (p.empty()) return -1;
    if (p.find("Lumora") == std::string::npos) {
        // The string is not empty here, so back() is valid; the '/' is added only when missing.
        if (p.back() != '/') p += "/";
        p += "Lumora";
    }
    CV_LOG << "Browse choose folder path: " << p;
    // Only the edit box changes; installPath is left untouched by the dialog.
    if (installPathEdit != nullptr) installPathEdit->SetText(p);
    return 0;
}

void InstallUIMainWnd::ResizeForSettings(int h) {
    // With the settings option not selected the window shrinks by 200, so the default 571 becomes
    // 371; a missing option keeps the full height.
    int height = h == -1 ? 571 : h;
    if (settingOption != nullptr && !settingOption->IsSelected()) height -= 200;
    const RECT rc = GetWindowRect();
    // Only the height changes; the window keeps its position and width.
    MoveWindow(rc.left, rc.top, rc.right - rc.left, height);
}

void InstallUIMainWnd::SetBackdrop(bool) {
    // The desktop's blur-behind effect has no counterpart here: nothing to do.
}
