/*
 * Drives one download attempt from a thread started in the constructor. downloadInit loads or
 * builds the tasks and starts the worker pool, and start switches the driver to running. While
 * running, the driver saves the task-info file as progress passes each further tenth, refills free
 * workers with pending tasks, and publishes progress under progressLock_. When no work is left the
 * driver sets the stopping state itself; stop sets it from outside. finish and the destructor
 * release the tasks and threads only after the driver has ended.
 */
#include "download/downloader.h"

#include <cmath>

#include "download/download_result.h"
#include "util/function_impl.h"
#include "util/logging.h"

CDownloader::CDownloader(const std::string& url, const std::string& localPath, const std::string& taskInfoPath,
                         int threadCount)
    : threadCount_(threadCount), tasks_(url, localPath, taskInfoPath), pool_(localPath) {
    // Seeds the published tick, so the first updateProgress measures time from construction.
    progress_.tick = cvos::GetTickCount();
    // The state starts idle, so the driver only sleeps until start is called.
    driver_ = cvos::ThreadHandle::Start([this]() { downloaderThread(); });
}

CDownloader::~CDownloader() {
    stop();
    if (driver_ && driver_->Valid() && !driver_->Finished()) {
        CV_LOG << " waiting for the download driver before releasing it";
        // The wait has no limit because the driver uses tasks_ and pool_, which are destroyed
        // after this.
        while (!driver_->Wait(std::chrono::milliseconds(1000))) {
        }
    }
    driver_.reset();
    tasks_.clearTasks();
    pool_.releaseThreads();
}

int CDownloader::downloadInit(const std::string& reportTag) {
    // Length, task count and remote path are copied into plain fields, so the supervisor can read
    // them while the driver owns tasks_.
    const int r = tasks_.loadDownloadTask(reportTag);
    if (r != DownloadSuccess) {
        CV_LOG << " [Error]: " << "error to loadDownloadTask";
        return r;
    }
    contentLength_ = tasks_.getContentLengthValue();
    tasksCount_ = tasks_.getTasksCount();
    remotePath_ = tasks_.getRemotePath();
    // -1 from the pool means the package file could not be opened, and 0 means no thread started;
    // each maps to its own result code.
    const int c = pool_.createThreads(threadCount_);
    if (c == -1) return OpenFileFailed;
    if (c == 0) {
        CV_LOG << " [Error]: " << " createThreads is empty";
        return NoThreads;
    }
    dispatched_.store(false);
    return DownloadSuccess;
}

DownloadProgress CDownloader::getProgress() const {
    std::lock_guard<std::mutex> hold(progressLock_);
    return progress_;
}

bool CDownloader::waitDriver(uint32_t timeoutMs) {
    if (!driver_ || !driver_->Valid()) return true;
    return driver_->Wait(std::chrono::milliseconds(timeoutMs));
}

void CDownloader::finish() {
    // After a timed-out wait the driver may still be using tasks_, so this returns and leaves them
    // for the destructor.
    if (driver_ && driver_->Valid() && !driver_->Finished()) {
        // The driver did not end in time: its tasks and threads stay until
        // the destructor has waited for it.
        CV_LOG << " download driver still running, tasks kept until it ends";
        return;
    }
    tasks_.clearTasks();
    pool_.releaseThreads();
    state_.store(DownloaderIdle);
    {
        std::lock_guard<std::mutex> hold(progressLock_);
        progress_.tick = cvos::GetTickCount();
    }
}

std::string CDownloader::getCdnSummary() const {
    std::string total;
    std::string parts;
    for (CTask* t : tasks_.getTakenTasks()) {
        // total takes each task's probe info, and the first task without one stops the scan. For
        // example, probe "A" with task infos "x" and "" gives "T(A);C(x;)". With no taken tasks
        // the result is "TotalIsEmpty", and with no task info at all it is "".
        total = t->probeCdnInfo;
        if (total.empty()) break;
        if (!t->cdnInfo.empty()) parts += t->cdnInfo + ";";
    }
    if (total.empty()) return "TotalIsEmpty";
    if (!parts.empty()) return "T(" + total + ");C(" + parts + ")";
    return std::string();
}

void CDownloader::updateProgress() {
    DownloadProgress s;
    s.tick = cvos::GetTickCount();
    s.downloadedBytes = tasks_.getDownloadedBytes();
    uint32_t publishedTick;
    {
        std::lock_guard<std::mutex> hold(progressLock_);
        publishedTick = progress_.tick;
    }
    // Two updates within one tick are skipped, so the time total only grows by positive intervals.
    if (s.tick == publishedTick) return;
    // The unsigned subtraction gives the elapsed ms across a counter wrap before it is widened.
    s.downloadTime = tasks_.addDownloadTime(static_cast<int64_t>(static_cast<uint32_t>(s.tick - publishedTick)));
    const int64_t speed = s.downloadTime > 0 ? s.downloadedBytes * 1000 / s.downloadTime : 0;
    s.averageSpeedText = FuntionImpl::FormatByteSize(speed) + "/S";
    const int64_t length = tasks_.getContentLengthValue();
    // Floors to two decimals: 1234 of 10000 bytes gives 12.34.
    s.percent = length > 0 ? std::floor(static_cast<double>(s.downloadedBytes) / static_cast<double>(length) * 10000.0) / 100.0
                           : 0.0;
    s.requestTimes = tasks_.getTotalRequestTimes();
    std::lock_guard<std::mutex> hold(progressLock_);
    progress_ = s;
}

int CDownloader::downloaderThread() {
    for (;;) {
        const int32_t st = state_.load();
        if (st == DownloaderStopping) {
            // Stays in this branch, still recycling workers and requeueing failed tasks, until no
            // worker is busy.
            if (!pool_.hasBusyThreads()) break;
            pool_.recycleThreads();
            tasks_.requeueFailedTasks();
            updateProgress();
            // Workers end their requests within their own limits; no need to
            // spin a core while they do.
            cvos::SleepMs(1);
            continue;
        }
        if (st == DownloaderIdle) {
            cvos::SleepMs(1);
            continue;
        }
        double percent;
        {
            std::lock_guard<std::mutex> hold(progressLock_);
            percent = progress_.percent;
        }
        // At 25.5 percent, 2.55 exceeds 0, then 1, then 2, so three turns each save once and the
        // counter ends at 3.
        if (percent / 10.0 > saveCounter_) {
            saveCounter_ += 1.0;
            tasks_.saveTaskInfo();
        }
        // No unfinished task and no busy worker: the driver switches itself to stopping, and the
        // next turn takes the stopping branch.
        if (!tasks_.hasUnfinishedTasks() && !pool_.hasBusyThreads()) {
            state_.store(DownloaderStopping);
            cvos::SleepMs(100);
            CV_LOG << " Download will stop";
            continue;
        }
        dispatched_.store(true);
        pool_.recycleThreads();
        tasks_.requeueFailedTasks();
        updateProgress();
        // Hands out tasks until either the pending tasks or the free workers run out.
        while (tasks_.hasPendingTasks() && pool_.hasFreeThreads()) {
            pool_.giveTaskToAThreadTodo(tasks_.getNextTask());
        }
        cvos::SleepMs(1);
    }
    // An attempt that never split the file (its size probe failed) has
    // nothing to describe: it must not replace a task-info file that a later
    // attempt can still resume from.
    const bool haveTasks = !tasks_.getAllTasks().empty();
    // The unfinished state is saved before the threads stop, and saved again afterwards with the
    // final positions.
    if (!tasks_.isAllTasksDone()) {
        CV_LOG << " Stopping Download," << "Mission Failed";
        if (haveTasks) tasks_.saveTaskInfo();
    }
    pool_.stopThreads();
    updateProgress();
    CV_LOG << " Stopping Download," << "Update DownloadInfo";
    if (haveTasks) tasks_.saveTaskInfo();
    CV_LOG << " Download Stopped！";
    return 1;
}
