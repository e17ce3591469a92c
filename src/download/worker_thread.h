// CThread: a long-lived worker that sleeps on an event until it is given a
// task, runs its work routine once and goes back to sleep.
// CThreadManager: owns a set of such workers and hands tasks to free ones.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <vector>

#include "download/task.h"
#include "platform/os/event.h"
#include "platform/os/thread.h"

// Values of CThread's status.
enum ThreadStatusValue : int32_t {
    ThreadExit = 0,
    ThreadRunTask = 1,
    ThreadIdle = 2,
};

class CThread : public std::enable_shared_from_this<CThread> {
public:
    // userPointer: for download threads, the package file's write lock.
    explicit CThread(void* userPointer);
    virtual ~CThread() = default;
    CThread(const CThread&) = delete;
    CThread& operator=(const CThread&) = delete;

    // Starts the thread; 1 on success, 0 when it could not be started. The
    // thread keeps this object alive until it ends, so an owner that gives up
    // waiting for it never leaves it running on freed memory.
    int init();
    int doTask(CTask* task);
    void stop();

    int32_t status() const { return status_.load(); }
    CTask* task() const { return task_.load(); }
    void* userPointer() const { return userPointer_; }
    const cvos::ThreadPtr& handle() const { return handle_; }

protected:
    // The work routine; the base routine does nothing.
    virtual int run() { return 1; }

private:
    static int ThreadFunc(std::shared_ptr<CThread> self);

    cvos::ThreadPtr handle_;
    std::atomic<int32_t> status_{ThreadIdle};
    std::atomic<CTask*> task_{nullptr};
    void* userPointer_;
    cvos::Event wake_{cvos::Event::Reset::Auto, false};
};

class CThreadManager {
public:
    CThreadManager();
    virtual ~CThreadManager();
    CThreadManager(const CThreadManager&) = delete;
    CThreadManager& operator=(const CThreadManager&) = delete;

    // Creates count workers, starts each and returns how many started.
    virtual int createThreads(int count);

    std::shared_ptr<CThread> getOneFreeThreads();
    int giveTaskToAThreadTodo(CTask* task);
    void recycleThreads();
    bool hasBusyThreads() const { return !busyThreads_.empty(); }
    bool hasFreeThreads() const { return !freeThreads_.empty(); }
    int stopThreads();
    virtual void releaseThreads();

    // How long stopThreads waits for each thread.
    static constexpr int kStopWaitMs = 30000;

protected:
    // Puts a started thread in the free list and its handle in the handle list.
    void addStartedThread(const std::shared_ptr<CThread>& thread);
    int createdCount() const { return static_cast<int>(handles_.size()); }
    void* fileMutexPointer() { return fileMutex_; }
    void setFileMutexPointer(void* m) { fileMutex_ = m; }

private:
    // The lists are used by the driver thread only.
    std::vector<std::shared_ptr<CThread>> freeThreads_;
    std::vector<std::shared_ptr<CThread>> busyThreads_;
    std::vector<cvos::ThreadPtr> handles_;
    void* fileMutex_ = nullptr;
};
