// The worker pool: tasks reach free threads, finished threads are recycled,
// and a stopped pool ends every thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "download/worker_thread.h"

namespace {

std::atomic<int> runs{0};

class CountingThread : public CThread {
public:
    CountingThread() : CThread(nullptr) {}

protected:
    int run() override {
        task()->TaskStatus = TaskComplete;
        runs.fetch_add(1);
        return 1;
    }
};

class CountingPool : public CThreadManager {
public:
    int createThreads(int count) override {
        for (int i = 0; i < count; ++i) {
            auto t = std::make_shared<CountingThread>();
            if (t->init() == 1) addStartedThread(t);
        }
        return createdCount();
    }
};

bool WaitUntil(const std::function<bool()>& done) {
    for (int i = 0; i < 10000 && !done(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return done();
}

}  // namespace

TEST(WorkerPoolTest, RunsEveryTaskAndRecyclesItsThreads) {
    runs = 0;
    CountingPool pool;
    ASSERT_EQ(pool.createThreads(2), 2);
    CTask tasks[5];
    int given = 0;
    while (given < 5) {
        pool.recycleThreads();
        while (given < 5 && pool.hasFreeThreads()) ASSERT_EQ(pool.giveTaskToAThreadTodo(&tasks[given++]), 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ASSERT_TRUE(WaitUntil([&] {
        pool.recycleThreads();
        return !pool.hasBusyThreads();
    }));
    EXPECT_EQ(runs.load(), 5);
    for (const CTask& t : tasks) EXPECT_EQ(t.TaskStatus.load(), TaskComplete);
    EXPECT_EQ(pool.stopThreads(), 1);
    pool.releaseThreads();
}

TEST(WorkerPoolTest, NoFreeThreadLeavesTheTaskAlone) {
    CountingPool pool;
    CTask t;
    t.TaskStatus = TaskTaken;
    EXPECT_EQ(pool.getOneFreeThreads(), nullptr);
    EXPECT_EQ(pool.giveTaskToAThreadTodo(&t), 0);
    EXPECT_EQ(t.TaskStatus.load(), TaskTaken);
}

TEST(WorkerPoolTest, StoppedThreadsEnd) {
    CountingPool pool;
    ASSERT_EQ(pool.createThreads(3), 3);
    std::vector<cvos::ThreadPtr> handles;
    for (int i = 0; i < 3; ++i) {
        auto t = pool.getOneFreeThreads();
        handles.push_back(t->handle());
        t->stop();
    }
    for (auto& h : handles) EXPECT_TRUE(h->Wait(std::chrono::milliseconds(10000)));
}
