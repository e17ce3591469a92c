// CDownloader: one download attempt of one file. Its driver thread hands
// tasks to the worker pool, recycles finished workers, puts failed tasks back
// in the queue, publishes progress and keeps the task-info file up to date.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

#include "download/download_thread.h"
#include "download/task_manager.h"
#include "platform/os/thread.h"

// A progress snapshot, published by the driver.
struct DownloadProgress {
    int32_t requestTimes = 0;     // failed requests so far
    uint32_t tick = 0;            // GetTickCount() when taken
    int64_t downloadedBytes = 0;  // the task model's sum
    int64_t downloadTime = 0;     // ms, over all attempts
    std::string averageSpeedText = "0.0B/S";
    double percent = 0.0;         // truncated to two decimals
};

// Values of CDownloader's state.
enum DownloaderState : int32_t {
    DownloaderStopping = 0,
    DownloaderRunning = 1,
    DownloaderIdle = 2,
};

class CDownloader {
public:
    CDownloader(const std::string& url, const std::string& localPath, const std::string& taskInfoPath,
                int threadCount);
    // Waits for the driver thread if it is still running, so that it never
    // runs on a destroyed object.
    ~CDownloader();
    CDownloader(const CDownloader&) = delete;
    CDownloader& operator=(const CDownloader&) = delete;

    int downloadInit(const std::string& reportTag);
    void start() { state_.store(DownloaderRunning); }
    void stop() { state_.store(DownloaderStopping); }
    int32_t state() const { return state_.load(); }
    DownloadProgress getProgress() const;
    // Only after the driver thread has ended.
    std::string getCdnSummary() const;
    void finish();
    // True when the driver thread ended within the time-out.
    bool waitDriver(uint32_t timeoutMs);

    bool dispatched() const { return dispatched_.load(); }
    // Read by the supervisor: set by downloadInit before the driver runs.
    int64_t contentLength() const { return contentLength_; }
    int32_t tasksCount() const { return tasksCount_; }
    const std::string& remotePath() const { return remotePath_; }

    static constexpr uint32_t kDriverWaitMs = 180000;

private:
    int downloaderThread();
    void updateProgress();

    const int threadCount_;
    std::atomic<int32_t> state_{DownloaderIdle};
    std::atomic<bool> dispatched_{false};
    // The task model and the pool belong to the driver thread between start
    // and the driver's end; before and after, to the supervisor.
    CDownloadTaskManager tasks_;
    CDownloadThreadManager pool_;
    mutable std::mutex progressLock_;  // guards progress_
    DownloadProgress progress_;
    double saveCounter_ = 0.0;  // driver thread only
    int64_t contentLength_ = 0;
    int32_t tasksCount_ = 0;
    std::string remotePath_;
    cvos::ThreadPtr driver_;
};
