// CTaskManager: the generic task lists of one package. CDownloadTaskManager
// adds the size probe, the 4 MiB split, progress sums and the task-info file
// that lets a later attempt resume. Both are used by the download driver's
// thread only; workers touch only their own task's atomic fields.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "download/task.h"

class CTaskManager {
public:
    CTaskManager() = default;
    virtual ~CTaskManager();
    CTaskManager(const CTaskManager&) = delete;
    CTaskManager& operator=(const CTaskManager&) = delete;

    // Takes the front pending task, marks it handed out and appends it to the
    // taken list; null when nothing is pending.
    virtual CTask* getNextTask();
    virtual bool addPendingTask(CTask* task);
    virtual bool addTakenTask(CTask* task);
    // Takes ownership: complete tasks go to the taken list, others to the back
    // of the pending list.
    bool addTask(CTask* task);

    bool hasPendingTasks() const { return !pendingTasks.empty(); }
    bool hasUnfinishedTasks() const;
    bool isAllTasksDone() const;
    // Moves every taken task that is neither complete nor handed out back to
    // the end of the pending list.
    void requeueFailedTasks();
    void clearTasks();

    // Sum over every task of DownloadedPos - StartPos + 1.
    int64_t getDownloadedBytes() const;
    int32_t getTotalRequestTimes() const;

    const std::vector<std::unique_ptr<CTask>>& getAllTasks() const { return allTasks; }
    const std::vector<CTask*>& getTakenTasks() const { return takenTasks; }
    const std::deque<CTask*>& getPendingTasks() const { return pendingTasks; }
    int32_t getTasksCount() const { return TasksCount; }

protected:
    std::vector<std::unique_ptr<CTask>> allTasks;
    int32_t TasksCount = 0;
    std::vector<CTask*> takenTasks;
    std::deque<CTask*> pendingTasks;
};

class CDownloadTaskManager : public CTaskManager {
public:
    CDownloadTaskManager(std::string url, std::string localPath, std::string taskInfoPath);

    int64_t addDownloadTime(int64_t ms) { return DownloadTime += ms; }
    int64_t getDownloadTime() const { return DownloadTime; }
    int64_t getContentLengthValue() const { return ContentLength; }
    const std::string& getRemotePath() const { return RemotePath; }
    const std::string& getLocalPath() const { return LocalPath; }
    const std::string& getTaskInfoPath() const { return taskInfoPath; }

    // Clears the tasks and deletes the package file and the task-info file.
    void deleteDownloadFiles();

    // The size probe: follows redirects, notes the CDN, caches its result.
    int64_t getContentLength(int& err, std::string& cdnInfo);
    // Probes the size (up to 5 tries) and splits the file into 4 MiB tasks:
    // 1, 6 (no size) or 13 (redirect loop).
    int generateDownloadTask(const std::string& reportTag);
    // Resumes from the task-info file when it still describes the remote file,
    // else starts over: 1, 6 or 13.
    int loadDownloadTask(const std::string& reportTag);

    // The task-info file (package path + ".xml").
    bool saveTaskInfo() const;
    bool readTaskInfo();
    // 1 when the loaded tasks describe the remote file, 2 when its length
    // differs, 3 when the tasks do not tile it; 6 or 13 when the size could
    // not be probed (the files are kept then).
    int checkTaskInfo();
    bool taskInfoExists() const;

    // Tries of generateDownloadTask's size probe, and the most the probe loop
    // follows Location headers.
    static constexpr int kProbeTries = 5;
    static constexpr int kMaxProbeRounds = 10;

private:
    // Probes the size up to kProbeTries times with the per-try events and the
    // summary; the length, or 0 with err holding the last libcurl code.
    int64_t probeWithRetries(const std::string& reportTag, int& err, std::string& cdnInfo);
    // Where the task-model check reports its codes.
    static std::string errorKey();

    std::string taskInfoPath;
    std::string RemotePath;
    std::string LocalPath;
    int64_t ContentLength = 0;
    int64_t DownloadTime = 0;
    int64_t probedLength = -1;
    std::string probedCdnInfo;
    std::string reportTag_;  // of the current loadDownloadTask
};
