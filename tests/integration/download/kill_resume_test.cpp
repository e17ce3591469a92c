// Resume after a hard kill: a separate process downloading a 256 MiB package
// is killed with SIGKILL about halfway; a second run finishes the file and
// fetches again at most 10 % of it plus one 4 MiB range per thread.
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <thread>

#include "download_fixture.h"
#include "download/download_result.h"
#include "download/task_manager.h"

extern char** environ;

using dltest::DownloadTest;

namespace {

constexpr int64_t kSize = 256 * 1048576LL;
constexpr int kThreads = 4;

// Share of the file that the saved task-info file says is on disk.
double SavedShare(const std::string& local) {
    CDownloadTaskManager m("", local, local + ".xml");
    if (!m.taskInfoExists()) return 0.0;
    m.readTaskInfo();
    int64_t done = 0;
    for (const auto& t : m.getAllTasks()) done += t->DownloadedPos.load() - t->StartPos;
    return static_cast<double>(done) / static_cast<double>(kSize);
}

}  // namespace

TEST_F(DownloadTest, ResumesAfterSigkillFetchingLittleAgain) {
    const std::string data = AddPackage("big.bin", kSize, 99);
    const std::string local = Local("big.bin");
    // 16 MiB/s per connection: the first run needs about 4 s.
    const std::string url = Url("big.bin", "rate=16777216");
    const std::string fetch = cvtest::BinaryDir() + "/bin/cv-fetch";
    const std::string threads = std::to_string(kThreads);
    std::vector<char*> argv = {const_cast<char*>(fetch.c_str()), const_cast<char*>(url.c_str()),
                               const_cast<char*>(local.c_str()), const_cast<char*>("--threads"),
                               const_cast<char*>(threads.c_str()), nullptr};
    pid_t pid = -1;
    ASSERT_EQ(posix_spawn(&pid, fetch.c_str(), nullptr, nullptr, argv.data(), environ), 0) << fetch;

    // Wait until the saved state passes 45 %, then let it run a little
    // further so that the kill does not fall right on a save.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(120);
    double share = 0.0;
    int status = 0;
    while ((share = SavedShare(local)) < 0.45 && std::chrono::steady_clock::now() < deadline) {
        ASSERT_EQ(waitpid(pid, &status, WNOHANG), 0) << "the first run ended before the kill";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(300));
    ASSERT_EQ(kill(pid, SIGKILL), 0);
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the first run ended before the kill; saved share " << share;
    const int64_t sentBeforeKill = BodyBytes("big.bin");
    ASSERT_LT(sentBeforeKill, kSize);

    CDownLoadImpl impl;
    impl.setThreadCount(kThreads);
    std::string cdn;
    ASSERT_EQ(impl.SuperDownloadFile(Url("big.bin"), local, cdn, false, true), DownloadSuccess);
    EXPECT_EQ(impl.checkMD5(local, dltest::Md5Hex(data), "", ""), 1);

    const int64_t refetched = BodyBytes("big.bin") - kSize;
    const int64_t bound = kSize / 10 + kThreads * kTaskBlockSize;
    std::printf("killed after %lld bytes sent; re-fetched %lld bytes (%.2f %% of the file; bound %lld)\n",
                static_cast<long long>(sentBeforeKill), static_cast<long long>(refetched),
                100.0 * static_cast<double>(refetched) / static_cast<double>(kSize), static_cast<long long>(bound));
    RecordProperty("refetched_bytes", std::to_string(refetched));
    EXPECT_GE(refetched, 0);
    EXPECT_LE(refetched, bound);
}
