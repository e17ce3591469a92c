// The window's entry into the install pipeline: the checks before an install
// (product running, folder usable, room on the disks, pending restart) and
// the start of the install worker.
#include <json/value.h>

#include "config/configure.h"
#include "install/silent_command_line.h"
#include "platform/os/process.h"
#include "platform/os/registry.h"
#include "platform/os/special_folders.h"
#include "platform/os/thread.h"
#include "telemetry/single_user_log.h"
#include "ui/main_window/install_ui_mainwnd.h"
#include "util/function_impl.h"
#include "util/logging.h"

using namespace cvkit;

namespace {

CSingleUserLog& Log() { return CSingleUserLog::GetInstance(); }

// G writes to the user log and F writes to the funnel, with every flag false in both.
void G(const char* category, const char* action, const std::string& label) {
    Log().AddUserLog(category, action, label.c_str(), false);
}

void F(const std::string& category, const std::string& action, const std::string& key, const std::string& value) {
    Log().AddUserLog_funnel(category, action, key, value, false, false);
}

// A flow error code goes to both logs, under "Other"/"FlowError" and under
// "ErrorReporting"/"MainErrorType".
void ReportFlow(const char* code) {
    G("Other", "FlowError", code);
    F("ErrorReporting", "Error", "MainErrorType", code);
}

std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// This key holds PendingFileRenameOperations, which IsRestartPending reads.
constexpr const char* kSessionManagerKey = "SYSTEM\\CurrentControlSet\\Control\\Session Manager";

}  // namespace

// The checks run in order: running process, then install path, which may rewrite installPath. Only
// after both pass does the window switch to the progress tab; on -1 the UI is left untouched.
int InstallUIMainWnd::BeginInstallTask() {
    CConfigure& cfg = Cfg();
    // AppIsRunning returns false when the product's process is found, after showing box 3; that
    // case is sent to the funnel as DL0024.
    if (!AppIsRunning()) {
        F("ErrorReporting", "Error", "MainErrorType", "DL0024");
        CV_LOG << "app is running";
        return -1;
    }
    if (!IsCorrectInstallPath()) return -1;
    // State 1 marks the path as accepted; IsCorrectInstallPath has already set 2 on each failure.
    cfg.setInstallPathState(1);

    if (mainTab != nullptr) mainTab->SelectItem(1);
    SetProgress(0);
    if (settingOption != nullptr) settingOption->Selected(false, false);
    ResizeForSettings(560);
    if (installOkLayout != nullptr) installOkLayout->SetVisible(true);
    if (installFailLayout != nullptr) installFailLayout->SetVisible(false);

    if (!bannerReady) CV_LOG << " banner download is not built yet; the skin's pictures stay";
    // The worker starts only when startInstallWorker is set; the carousel starts either way.
    if (startInstallWorker) StartInstallWorker();

    CV_LOG << "begin banner play";
    StartCarousel();
    return 0;
}

void InstallUIMainWnd::StartInstallWorker() {
    // workerContexts owns the context, so the thread's raw pointer stays valid for as long as the
    // window keeps that vector; the thread handle goes to the config.
    auto context = std::make_unique<cvinstall::InstallWorkerContext>();
    context->config = &Cfg();
    context->sink = sink.get();
    context->progressOwner = this;
    context->installPath = installPath;
    context->defaultInstallPath = defaultInstallPath;
    if (makeDownloader) context->makeDownloader = makeDownloader;
    cvinstall::InstallWorkerContext* ctx = context.get();
    workerContexts.push_back(std::move(context));
    auto worker = cvos::ThreadHandle::Start([ctx] { cvinstall::InstallThreadFunc(*ctx); });
    Cfg().addThreadHandle(worker);
}

// Each process's exeName is compared exactly with the configured name. The first match shows box 3
// and returns false; true means no match.
bool InstallUIMainWnd::AppIsRunning() {
    CV_LOG << "check app runing";
    const std::string processName = Cfg().getProcessName();
    std::vector<cvos::ProcessEntry> processes;
    cvos::ListProcesses(processes);
    for (const auto& p : processes) {
        if (p.exeName != processName) continue;
        CV_LOG << p.exeName << "," << processName << "ID:" << p.pid;
        ShowMessageBox(3, true);
        return false;
    }
    return true;
}

// Returns 1 when there is room (or needed is 0), -1 when the download folder's disk is short, and
// -2 when the install disk is short; free holds the last value read.
int InstallUIMainWnd::EnoughFreeSpace(bool checkDownloadDrive, int64_t needed, uint64_t& free) {
    if (needed == 0) return 1;
    std::string downloadDrive;
    if (checkDownloadDrive) {
        const std::string folder = Cfg().getDownloadFolder();
        downloadDrive = disk->MountPointOf(folder);
        const bool read = disk->FreeSpaceOf(folder, free);
        CV_LOG << " PC space not enough1: " << free << "<=" << needed;
        // The check fails only when the read succeeded, so unreadable space passes; free equal to
        // needed counts as short.
        if (read && free <= static_cast<uint64_t>(needed)) {
            ReportFlow("DL008");
            G("Other", "NoEnoughSpace", "download_" + std::to_string(free));
            F("Download", "NoEnoughSpace", "DownloadNoEnoughSpace",
              FuntionImpl::MakeRangeLabel(static_cast<int64_t>(free / 1048576), 100, "MB"));
            return -1;
        }
    }
    const std::string installDrive = disk->MountPointOf(installPath);
    // downloadDrive stays empty when the download folder is not checked. A shared mount point
    // needs three times the size, otherwise two: needed 1 GiB on a shared mount point needs more
    // than 3 GiB free.
    const int64_t factor = installDrive == downloadDrive ? 3 : 2;
    const bool read = disk->FreeSpaceOf(installPath, free);
    CV_LOG << " PC space not enough1: " << free << "<=" << needed;
    if (read && free <= static_cast<uint64_t>(needed * factor)) {
        CV_LOG << " PC space not enough2: " << free << "<=" << needed * factor;
        return -2;
    }
    return 1;
}

void InstallUIMainWnd::MoveInstallPathToBestDrive() {
    // The part of the path below its mount point is moved under the mount point that disk reports
    // as best. With mount /data and best /mnt/big, /data/Apps/X becomes /mnt/big/Apps/X; with no
    // best mount point nothing changes.
    const std::string path = installPathEdit != nullptr ? Trim(installPathEdit->GetText()) : installPath;
    const std::optional<std::string> best = disk->BestMountPoint();
    if (!best) return;
    const std::string root = disk->MountPointOf(path);
    // std::min keeps substr in range when the mount point string is longer than the path.
    std::string rest = path.substr(std::min(root.size(), path.size()));
    if (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    std::string moved = *best;
    if (moved.empty() || moved.back() != '/') moved += "/";
    moved += rest;
    installPath = moved;
    if (installPathEdit != nullptr) installPathEdit->SetText(installPath);
    CV_LOG << " install path moved to the best drive: " << installPath;
}

// The value may be a single string or an array; true when any string contains folder + "/". If the
// value cannot be read, no restart counts as pending.
bool InstallUIMainWnd::IsRestartPending(const std::string& folder) const {
    Json::Value list;
    if (!cvos::RegistryReadValue(cvos::RegistryHive::LocalMachine, kSessionManagerKey, "PendingFileRenameOperations",
                                 list))
        return false;
    const std::string needle = folder + "/";
    if (list.isString()) return list.asString().find(needle) != std::string::npos;
    if (!list.isArray()) return false;
    for (const auto& entry : list)
        if (entry.isString() && entry.asString().find(needle) != std::string::npos) return true;
    return false;
}

bool InstallUIMainWnd::IsCorrectInstallPath() {
    CConfigure& cfg = Cfg();
    CV_LOG << "check install path correct";
    // The edit's text, trimmed, replaces the stored installPath.
    if (installPathEdit != nullptr) installPath = Trim(installPathEdit->GetText());

    // Space is checked only when the config source is 1 and sub-program info is done; needed is
    // the main file size plus each sub-program's parsed size.
    if (cfg.getConfigSource() == 1 && cfg.getSubProgramInfoDone()) {
        int64_t needed = cfg.getFileSize();
        for (int i = 0; i < cfg.getSubProgramCount(); ++i) {
            SubProgramRecord sub;
            if (cfg.getSubProgram(i, sub)) needed += FuntionImpl::ParseInt64(sub.fileSize);
        }
        uint64_t free = 0;
        int r = EnoughFreeSpace(true, needed, free);
        // The recorded need is always three times needed, whichever factor applied.
        if (r < 0) cfg.setSpaceBytes(3 * needed, static_cast<int64_t>(free));
        // A short download disk gets no retry: box 11, state 2.
        if (r == -1) {
            ShowMessageBox(11, true);
            cfg.setInstallPathState(2);
            return false;
        }
        if (r == -2) {
            // On -2 the path is moved once to the best drive and checked again; a second -2 is
            // reported as DL008 with an install_ label, and any negative result fails.
            MoveInstallPathToBestDrive();
            r = EnoughFreeSpace(true, needed, free);
            if (r < 0) cfg.setSpaceBytes(3 * needed, static_cast<int64_t>(free));
            if (r == -2) {
                ReportFlow("DL008");
                G("Other", "NoEnoughSpace", "install_" + std::to_string(free));
                F("Download", "NoEnoughSpace", "InstallNoEnoughSpace",
                  FuntionImpl::MakeRangeLabel(static_cast<int64_t>(free / 1048576), 100, "MB"));
            }
            if (r < 0) {
                ShowMessageBox(11, true);
                cfg.setInstallPathState(2);
                return false;
            }
        }
    }

    // Only a full path names a folder; a relative one would land wherever the
    // installer happens to run. A folder that could end the /DIR="..." argument
    // of the setup program's command line (a quote, a control character, a
    // trailing backslash) is refused here too, so typed text never adds switches.
    const bool absolute = !installPath.empty() && installPath.front() == '/';
    // The path is refused if it is not absolute, fails the command-line check, cannot be created
    // or is not a directory; this is reported as DL009 and box 4 is shown.
    if (!absolute || !cvinstall::IsInstallPathSafeForCommandLine(installPath) ||
        !cvos::CreateDirectories(installPath) || !FuntionImpl::IsDirectory(installPath)) {
        ReportFlow("DL009");
        CV_LOG << "create install path fail";
        ShowMessageBox(4, true);
        cfg.setInstallPathState(2);
        return false;
    }

    // With renames pending for the folder, "path 1" through "path 99" are tried, and the first
    // without pending renames is used; /opt/App becomes /opt/App 1. If all 99 are pending, "path
    // 100" is taken unchecked and is not created here.
    if (IsRestartPending(installPath)) {
        G("Other", "ProcessNeedRestartSign", "");
        F("Download", "ProcessNeedRestartSign", "", "");
        std::string chosen;
        for (int n = 1; n <= 99 && chosen.empty(); ++n) {
            const std::string candidate = installPath + " " + std::to_string(n);
            if (!IsRestartPending(candidate)) chosen = candidate;
        }
        if (chosen.empty()) {
            CV_LOG << "FindRestartFlagByRegedit  too many times!!!";
            chosen = installPath + " 100";
        }
        installPath = chosen;
        if (installPathEdit != nullptr) installPathEdit->SetText(installPath);
    }
    return true;
}
