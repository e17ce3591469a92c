// Splitting a package into tasks, and deciding whether a task-info file left
// by an earlier attempt can be resumed.
#include <curl/curl.h>
#include <sys/stat.h>

#include "config/configure.h"
#include "download/download_result.h"
#include "download/task_manager.h"
#include "telemetry/single_user_log.h"
#include "util/logging.h"

std::string CDownloadTaskManager::errorKey() {
    return CConfigure::GetInstance().getCurrentSubProgram() != -1 ? "SubErrorType" : "MainErrorType";
}

int CDownloadTaskManager::generateDownloadTask(const std::string& reportTag) {
    int err = 0;
    std::string probeInfo;
    const int64_t length = probeWithRetries(reportTag, err, probeInfo);
    if (length <= 0) {
        CV_LOG << " [Error]: " << "Get ContentLength Fail, tried 5 times";
        return err == CURLE_TOO_MANY_REDIRECTS ? TooManyRedirects : ContentLengthFailed;
    }
    ContentLength = length;
    const int64_t blocks = length / kTaskBlockSize;
    TasksCount = blocks == 0 ? 1 : static_cast<int32_t>(blocks);
    for (int32_t k = 1; k <= TasksCount; ++k) {
        auto* t = new CTask();
        t->StartPos = static_cast<int64_t>(k - 1) * kTaskBlockSize;
        t->DownloadedPos.store(t->StartPos);
        t->EndPos = k == TasksCount ? length : static_cast<int64_t>(k) * kTaskBlockSize - 1;
        t->TaskStatus.store(TaskNew);
        t->RemotePath = RemotePath;
        t->LocalPath = LocalPath;
        t->TaskId.store(k);
        t->RequestTimes.store(0);
        t->ContentLength = length;
        t->probeCdnInfo = probeInfo;
        addTask(t);
    }
    return DownloadSuccess;
}

int CDownloadTaskManager::loadDownloadTask(const std::string& reportTag) {
    reportTag_ = reportTag;
    if (!taskInfoExists()) return generateDownloadTask(reportTag);
    struct stat st {};
    if (::stat(LocalPath.c_str(), &st) != 0) {
        // The task-info file would mark ranges complete that are not on disk
        // any more: the download would end "complete" with an empty file.
        CV_LOG << " taskinfo file without package file, starting over: " << LocalPath;
        deleteDownloadFiles();
        return generateDownloadTask(reportTag);
    }
    const bool anyUnfinished = !readTaskInfo();
    const int check = checkTaskInfo();
    if (check == DownloadSuccess) {
        CV_LOG << " Load tasks from file success!";
        if (anyUnfinished) CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "ResumUpload", "", "");
        return DownloadSuccess;
    }
    if (check == ContentLengthFailed || check == TooManyRedirects) {
        // The remote size is unknown for now: keep both files for a later
        // attempt instead of throwing away what was already downloaded.
        CV_LOG << " [Error]: " << "Get ContentLength Fail, tried 5 times";
        clearTasks();
        return check;
    }
    CV_LOG << " taskinfo file error";
    deleteDownloadFiles();
    return generateDownloadTask(reportTag);
}

int CDownloadTaskManager::checkTaskInfo() {
    const std::string key = errorKey();
    int err = 0;
    std::string probeInfo;
    int64_t length = getContentLength(err, probeInfo);
    if (length <= 0) {
        // The size is unknown for now (a failed probe, not a changed file):
        // retry as a fresh split would, and keep the files if it stays so.
        length = probeWithRetries(reportTag_, err, probeInfo);
    }
    if (length <= 0) {
        return err == CURLE_TOO_MANY_REDIRECTS ? TooManyRedirects : ContentLengthFailed;
    }
    if (length != ContentLength) {
        CSingleUserLog::GetInstance().AddUserLog_funnel("ErrorReporting", "Error", key, "DL025");
        return RemoteSizeChanged;
    }
    int64_t expected = 0;
    for (const auto& t : allTasks) {
        if (t->StartPos != static_cast<int64_t>(t->TaskId.load() - 1) * kTaskBlockSize || t->StartPos != expected) {
            CSingleUserLog::GetInstance().AddUserLog_funnel("ErrorReporting", "Error", key, "DL026");
            return TaskInfoInvalid;
        }
        expected = t->EndPos + 1;
    }
    if (expected == ContentLength + 1) return DownloadSuccess;
    CSingleUserLog::GetInstance().AddUserLog_funnel("ErrorReporting", "Error", key, "DL026");
    return TaskInfoInvalid;
}
