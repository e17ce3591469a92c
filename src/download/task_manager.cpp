/*
 * Keeps the tasks of one package in three containers: allTasks owns every task through unique_ptr,
 * pendingTasks is a FIFO of tasks waiting for a worker, and takenTasks holds tasks that were
 * handed out or arrived complete. The driver adds tasks with addTask, pulls them with getNextTask
 * and calls requeueFailedTasks to put failed ones back at the end of the queue. The status and
 * progress queries read the atomic fields that workers write.
 */
#include "download/task_manager.h"

#include <cstdio>

#include "util/logging.h"

CTaskManager::~CTaskManager() = default;

CTask* CTaskManager::getNextTask() {
    if (pendingTasks.empty()) return nullptr;
    CTask* t = pendingTasks.front();
    pendingTasks.pop_front();
    // The status is set to TaskTaken before the task joins the taken list, so requeueFailedTasks
    // leaves it alone while a worker holds it.
    t->TaskStatus.store(TaskTaken);
    takenTasks.push_back(t);
    return t;
}

bool CTaskManager::addPendingTask(CTask* task) {
    if (task == nullptr) return false;
    pendingTasks.push_back(task);
    return true;
}

bool CTaskManager::addTakenTask(CTask* task) {
    if (task == nullptr) return false;
    takenTasks.push_back(task);
    return true;
}

bool CTaskManager::addTask(CTask* task) {
    if (task == nullptr) return false;
    // The pending and taken lists hold raw pointers into allTasks, and those pointers are valid
    // only while allTasks keeps the task.
    allTasks.emplace_back(task);
    // A task that is already complete skips the pending queue, so no worker downloads it again.
    if (task->TaskStatus.load() == TaskComplete) return addTakenTask(task);
    return addPendingTask(task);
}

bool CTaskManager::hasUnfinishedTasks() const {
    if (!pendingTasks.empty()) return true;
    for (CTask* t : takenTasks) {
        if (t->TaskStatus.load() != TaskComplete) return true;
    }
    return false;
}

bool CTaskManager::isAllTasksDone() const {
    for (const auto& t : allTasks) {
        if (t->TaskStatus.load() != TaskComplete) return false;
    }
    return true;
}

void CTaskManager::requeueFailedTasks() {
    for (auto it = takenTasks.begin(); it != takenTasks.end();) {
        const int32_t s = (*it)->TaskStatus.load();
        // Any other status, such as one a worker sets on failure, sends the task back to the end
        // of the queue.
        if (s != TaskComplete && s != TaskTaken) {
            pendingTasks.push_back(*it);
            it = takenTasks.erase(it);
        } else {
            ++it;
        }
    }
}

void CTaskManager::clearTasks() {
    takenTasks.clear();
    pendingTasks.clear();
    allTasks.clear();
    TasksCount = 0;
}

int64_t CTaskManager::getDownloadedBytes() const {
    int64_t sum = 0;
    // Example: a full first block with StartPos 0 and DownloadedPos 4194303 adds 4194304 bytes.
    for (const auto& t : allTasks) sum += t->DownloadedPos.load() - t->StartPos + 1;
    return sum;
}

int32_t CTaskManager::getTotalRequestTimes() const {
    int32_t sum = 0;
    for (const auto& t : allTasks) sum += t->RequestTimes.load();
    return sum;
}

CDownloadTaskManager::CDownloadTaskManager(std::string url, std::string localPath, std::string infoPath)
    : taskInfoPath(std::move(infoPath)), RemotePath(std::move(url)), LocalPath(std::move(localPath)) {}

void CDownloadTaskManager::deleteDownloadFiles() {
    // The task lists are emptied before the files go. std::remove only returns nonzero for a file
    // that is not there, and that result is ignored.
    clearTasks();
    std::remove(LocalPath.c_str());
    std::remove(taskInfoPath.c_str());
    ContentLength = 0;
    DownloadTime = 0;
}
