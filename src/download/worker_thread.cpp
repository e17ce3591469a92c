/*
 * Each CThread runs a loop on its own OS thread, driven by status_: Idle waits on an auto-reset
 * event, RunTask calls run() once and then goes back to Idle, and Exit ends the loop. The driver
 * hands over work with doTask, which stores the task, sets the status and signals the event.
 * CThreadManager moves workers between a free list and a busy list. giveTaskToAThreadTodo takes a
 * free one, recycleThreads returns the ones that went idle, stopThreads signals all workers and
 * waits on their handles, and releaseThreads drops the references.
 */
#include "download/worker_thread.h"

#include <cerrno>
#include <thread>

#include "util/logging.h"

CThread::CThread(void* userPointer) : userPointer_(userPointer) {}

int CThread::init() {
    // shared_from_this needs the object to be owned by a shared_ptr already, as createThreads does
    // with make_shared. The lambda's copy is what keeps the object alive for the thread.
    std::shared_ptr<CThread> self = shared_from_this();
    handle_ = cvos::ThreadHandle::Start([self]() { ThreadFunc(self); });
    if (!handle_ || !handle_->Valid()) {
        CV_LOG << "  creat thread error code =  " << errno;
        handle_.reset();
        return 0;
    }
    return 1;
}

int CThread::doTask(CTask* task) {
    // The task is stored before the status changes, so a worker that sees RunTask reads the new
    // task.
    task_.store(task);
    CV_LOG << "do task task id = " << (task != nullptr ? task->TaskId.load() : 0)
           << "   task  sattus = " << (task != nullptr ? task->TaskStatus.load() : 0)
           << "  thread status = " << status_.load();
    status_.store(ThreadRunTask);
    // The event is auto-reset. If the worker is not waiting yet, the event stays set and its next
    // Wait returns at once.
    wake_.Set();
    return 1;
}

void CThread::stop() {
    // Setting the event after the status wakes a sleeping worker so it can see ThreadExit.
    status_.store(ThreadExit);
    wake_.Set();
}

int CThread::ThreadFunc(std::shared_ptr<CThread> self) {
    for (;;) {
        const int32_t s = self->status_.load();
        if (s == ThreadIdle) {
            CV_LOG << "wait befor thread" << std::this_thread::get_id();
            // After waking, the loop reads the status again on its next turn.
            self->wake_.Wait();
            CV_LOG << "wait after thread" << std::this_thread::get_id();
        } else if (s == ThreadExit) {
            return 1;
        } else if (s == ThreadRunTask) {
            self->run();
            // A stop given while the routine ran wins over going idle.
            int32_t expected = ThreadRunTask;
            self->status_.compare_exchange_strong(expected, ThreadIdle);
        }
        // The 1 ms sleep on every turn keeps the loop from spinning.
        cvos::SleepMs(1);
    }
}

CThreadManager::CThreadManager() = default;

CThreadManager::~CThreadManager() = default;

int CThreadManager::createThreads(int count) {
    for (int i = 0; i < count; ++i) {
        // Every worker gets the same fileMutex_ pointer as its userPointer.
        auto thread = std::make_shared<CThread>(fileMutex_);
        // A thread that fails to start is dropped. The count returned is handles_.size(), which
        // includes threads from earlier calls.
        if (thread->init() == 1) addStartedThread(thread);
    }
    return static_cast<int>(handles_.size());
}

void CThreadManager::addStartedThread(const std::shared_ptr<CThread>& thread) {
    freeThreads_.push_back(thread);
    handles_.push_back(thread->handle());
}

std::shared_ptr<CThread> CThreadManager::getOneFreeThreads() {
    if (freeThreads_.empty()) {
        CV_LOG << "is no free threads";
        return nullptr;
    }
    // Free threads are taken from the back, so the one recycled last is used first.
    std::shared_ptr<CThread> t = freeThreads_.back();
    freeThreads_.pop_back();
    return t;
}

int CThreadManager::giveTaskToAThreadTodo(CTask* task) {
    std::shared_ptr<CThread> t = getOneFreeThreads();
    if (!t) {
        CV_LOG << "get free thread is null" << (task != nullptr ? task->TaskId.load() : 0);
        return 0;
    }
    t->doTask(task);
    // The thread stays in the busy list until recycleThreads sees it Idle. One that received
    // ThreadExit never returns to the free list.
    busyThreads_.push_back(t);
    return 1;
}

void CThreadManager::recycleThreads() {
    for (auto it = busyThreads_.begin(); it != busyThreads_.end();) {
        if ((*it)->status() == ThreadIdle) {
            freeThreads_.push_back(*it);
            it = busyThreads_.erase(it);
        } else {
            ++it;
        }
    }
}

int CThreadManager::stopThreads() {
    for (auto& t : freeThreads_) t->stop();
    // Called when no thread is busy; any that still is gets the stop too, so
    // that no thread outlives its pool waiting for work.
    for (auto& t : busyThreads_) t->stop();
    CV_LOG << "start wait threads eixt";
    for (auto& h : handles_) {
        // Each handle gets up to kStopWaitMs, so the total wait can reach 30 s times the number of
        // threads. The result of each wait is ignored and 1 is always returned.
        if (h) h->Wait(std::chrono::milliseconds(kStopWaitMs));
    }
    CV_LOG << "end wait threads eixt";
    return 1;
}

void CThreadManager::releaseThreads() {
    // Dropping these references does not end a running thread, because its loop holds its own
    // shared_ptr to the object.
    handles_.clear();
    freeThreads_.clear();
    busyThreads_.clear();
}
