/*
 * Runs one task per worker turn and opens the package file that the workers share. The manager
 * opens the file, retrying once after the ETXTBSY handling, and starts every thread on the file's
 * write lock. It drops its own file reference after the threads are released. Each thread's
 * routine fetches its task's remaining range and then marks the task complete or failed.
 */
#include "download/download_thread.h"

#include <cerrno>

#include "telemetry/single_user_log.h"
#include "util/function_impl.h"
#include "util/logging.h"

CDownloadThread::CDownloadThread(std::mutex* fileMutex, std::shared_ptr<CPackageFile> file)
    : CThread(fileMutex), file_(std::move(file)) {
    if (!m_pCurl.hasHandle()) CV_LOG << "  m_pCurl init error !!!";
}

int CDownloadThread::taskBusiness() {
    CTask* t = task();
    // A thread with no task still reports 1, like every other path.
    if (t == nullptr) return 1;
    if (t->DownloadedPos.load() == t->EndPos) {
        // Nothing left to fetch (complete when the task-info file was saved).
        t->TaskStatus.store(TaskComplete);
        return 1;
    }
    const int rc = m_pCurl.httpDownloadContent(t->RemotePath, t->DownloadedPos.load(), t->EndPos,
                                               t->ContentLength, this);
    CV_LOG << "ret code:" << rc << ", taskid=" << t->TaskId.load() << ", taskdownloaded=" << t->DownloadedPos.load()
           << ", taskendpos=" << t->EndPos;
    // A task is complete only when curl succeeded, the position reached EndPos, and this request
    // wrote the range's last byte.
    if (rc == 0 && t->DownloadedPos.load() == t->EndPos && rangeEndWritten()) {
        t->TaskStatus.store(TaskComplete);
    } else {
        // A failure restarts the whole range from StartPos, discarding any partial bytes. It also
        // adds one to the count the supervisor compares against three times the task count.
        t->DownloadedPos.store(t->StartPos);
        t->RequestTimes.fetch_add(1);
        t->TaskStatus.store(TaskFailed);
    }
    return 1;
}

CDownloadThreadManager::CDownloadThreadManager(std::string packagePath) : packagePath_(std::move(packagePath)) {}

CDownloadThreadManager::~CDownloadThreadManager() = default;

int CDownloadThreadManager::createThreads(int count) {
    int err = 0;
    file_ = CPackageFile::Open(packagePath_, err);
    if (!file_) {
        CV_LOG << "local file is NULL error code = " << err;
        if (err == ETXTBSY) {
            // The package is itself running as a process: end it and retry.
            FuntionImpl::FindProcessByFullPath(FuntionImpl::Utf8ToWide(packagePath_), true, false);
            file_ = CPackageFile::Open(packagePath_, err);
        }
    }
    if (!file_) {
        CV_LOG << "after kill local file is NULL error code = " << err;
        const std::string code = std::to_string(err);
        CSingleUserLog::GetInstance().AddUserLog("Other", "OpenFileErrCode", code.c_str(), false);
        CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "OpenFileErrCode", "OpenFileErrCodeType", code);
        return -1;
    }
    // The manager and every thread use the file's own lock, so writes from downloadFunc to this
    // file never overlap.
    setFileMutexPointer(&file_->writeLock());
    CV_LOG << " Create threads and init: " << count;
    for (int i = 0; i < count; ++i) {
        auto thread = std::make_shared<CDownloadThread>(&file_->writeLock(), file_);
        // A thread whose init fails is dropped, so the result counts only the threads that
        // started.
        if (thread->init() == 1) addStartedThread(thread);
    }
    return createdCount();
}

void CDownloadThreadManager::releaseThreads() {
    // The threads are released first. The file closes once they, too, have dropped their shared
    // references.
    CThreadManager::releaseThreads();
    file_.reset();
}
