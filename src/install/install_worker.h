// The install worker: one install attempt from the install click to the end
// of the silent setup, on a background thread of its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "download/download_impl.h"
#include "install/window_messages.h"

class CConfigure;

namespace cvinstall {

// The two download-engine calls the worker makes, on one object per run
// (CDownLoadImpl in the program).
class IPackageDownloader {
public:
    virtual ~IPackageDownloader() = default;
    virtual int SuperDownloadFile(const std::string& url, const std::string& localPath, std::string& cdnInfo,
                                  bool reportFlag, bool sizeCheck) = 0;
    virtual int checkMD5(const std::string& path, const std::string& md5, const std::string& md5Extra,
                         const std::string& version) = 0;
};

// The engine's downloader with the given progress owner (may be null).
std::unique_ptr<IPackageDownloader> MakePackageDownloader(IDownloadProgressOwner* owner);

struct InstallWorkerContext {
    CConfigure* config = nullptr;              // null = CConfigure::GetInstance()
    IInstallMessageSink* sink = nullptr;       // the window's message posting
    IDownloadProgressOwner* progressOwner = nullptr;
    std::string installPath;                   // the window's installPath
    std::string defaultInstallPath;            // the window's defaultInstallPath

    // Shows a modal notice (caption, text) and returns when it is closed; the
    // window gives a plain message box. Used by the ReplacePackage setting.
    std::function<void(const std::string&, const std::string&)> showNotice;
    // Makes the downloader for the run; null = MakePackageDownloader.
    std::function<std::unique_ptr<IPackageDownloader>(IDownloadProgressOwner*)> makeDownloader;
    // The running installer's own path (for /sptrack and the AutoRun restart);
    // empty = the executable's path.
    std::string ownModulePath;
    // Path gate: polls of installPathState and their interval.
    int pathWaitTurns = 1000;
    uint32_t pathWaitIntervalMs = 200;
    // Called with the name of each stop check just before the flag is read.
    std::function<void(const char*)> beforeStopCheck;
};

// Names of the stop checks, in the order the worker passes them.
namespace stop_point {
constexpr const char* kAfterConfigQuery = "after-config-query";
constexpr const char* kPathWait = "path-wait";
constexpr const char* kBeforeUrlProbe = "before-url-probe";
constexpr const char* kBeforeDownloadAttempt = "before-download-attempt";
constexpr const char* kAfterDownloadSummary = "after-download-summary";
constexpr const char* kAfterMd5Check = "after-md5-check";
constexpr const char* kAfterFailureReports = "after-failure-reports";
constexpr const char* kInstallWait = "install-wait";
}  // namespace stop_point

// Runs one attempt: 0 installed, 1 an app package was downloaded (nothing to
// install), 0xFFFFFFFF on failure or a stop request.
uint32_t InstallThreadFunc(InstallWorkerContext& context);

// The Program Files folder: with prefer64, ProgramW6432 when it is set, else
// the process's own Program Files folder.
std::string GetProgramFilesDir(bool prefer64);

}  // namespace cvinstall
