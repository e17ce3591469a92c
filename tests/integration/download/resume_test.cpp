// Resuming from the task-info file beside a package, and starting over when
// it no longer describes the remote file.
#include <algorithm>
#include <filesystem>

#include "download_fixture.h"
#include "download/download_result.h"

using dltest::DownloadTest;

namespace {

// One <Task> entry in the order that the brace lists use: byte range start and end, DownloadedPos,
// TaskStatus and TaskId; for example, {0, kBlock - 1, kBlock - 1, 1, 1} is a finished first block.
struct SavedTask {
    int64_t start, end, pos;
    int status, id;
};

// TasksCount is taken from the vector's size, so even the one-task "short tiling" case has a
// consistent count; DownloadTime and RequestTimes are fixed.
std::string TaskInfoXml(int64_t length, const std::vector<SavedTask>& tasks, const std::string& url,
                        const std::string& local) {
    std::string x = "<TaskInfo>\n<TasksCount>" + std::to_string(tasks.size()) + "</TasksCount>\n<ContentLength>" +
                    std::to_string(length) + "</ContentLength>\n<DownloadTime>500</DownloadTime>\n";
    for (const SavedTask& t : tasks) {
        x += "<Task><StartPos>" + std::to_string(t.start) + "</StartPos><EndPos>" + std::to_string(t.end) +
             "</EndPos><DownloadedPos>" + std::to_string(t.pos) + "</DownloadedPos><RemotePath>" + url +
             "</RemotePath><LocalPath>" + local + "</LocalPath><TaskStatus>" + std::to_string(t.status) +
             "</TaskStatus><TaskId>" + std::to_string(t.id) + "</TaskId><RequestTimes>0</RequestTimes></Task>\n";
    }
    return x + "</TaskInfo>\n";
}

// kBlock is the 4 MiB block that the first task covers (0 to kBlock - 1); the second task starts
// at kBlock and reaches 9 MiB.
constexpr int64_t kMiB = 1048576;
constexpr int64_t kBlock = 4194304;

}  // namespace

TEST_F(DownloadTest, HandedOutTaskResumesFromItsSavedPosition) {
    const std::string data = AddPackage("r.bin", 9 * kMiB);
    const std::string local = Local("r.bin");
    // saved = 4194304 + 1048576 = 5242880: real bytes up to there and zeros after, so only a fetch
    // from that point can make the file whole.
    const int64_t saved = kBlock + kMiB;
    // Task 1 complete, task 2 was being fetched when the last run ended.
    std::string partial = data.substr(0, saved) + std::string(data.size() - saved, '\0');
    dltest::WriteFile(local, partial);
    dltest::WriteFile(local + ".xml", TaskInfoXml(9 * kMiB, {{0, kBlock - 1, kBlock - 1, 1, 1}, {kBlock, 9 * kMiB, saved, 3, 2}},
                                                  Url("r.bin"), local));
    ASSERT_EQ(Download(Url("r.bin"), local), DownloadSuccess);
    EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(local), data));
    const auto ranges = Ranges("r.bin");
    ASSERT_EQ(ranges.size(), 1u);
    // A single range that starts at the saved position and ends at the task's stored EndPos
    // (9437184) shows that task 1 was not fetched again and task 2 was not restarted.
    EXPECT_EQ(ranges[0], "bytes=" + std::to_string(saved) + "-" + std::to_string(9 * kMiB));
}

// Each case writes stale 'x' bytes and a task-info file that must be rejected. A fresh start is
// then shown by the correct bytes and by two ranges, one of them the first block 0-4194303.
TEST_F(DownloadTest, TaskInfoThatNoLongerFitsIsDeletedAndTheDownloadStartsOver) {
    struct Case {
        const char* what;
        int64_t savedLength;
        std::vector<SavedTask> tasks;
    } cases[] = {
        // DL025: written for a file of another length.
        {"other length", 8 * kMiB, {{0, kBlock - 1, kBlock - 1, 1, 1}, {kBlock, 8 * kMiB, 8 * kMiB, 1, 2}}},
        // DL026: a task whose start does not match its id.
        {"misplaced task", 9 * kMiB, {{0, kBlock - 1, kBlock - 1, 1, 1}, {kBlock + 1, 9 * kMiB, 9 * kMiB, 1, 2}}},
        // DL026: tasks that do not reach the end of the file.
        {"short tiling", 9 * kMiB, {{0, kBlock - 1, kBlock - 1, 1, 1}}},
    };
    // Each case uses its own package name, o0.bin, o1.bin and so on, with seeds 1, 2 and 3, so the
    // range record of one case never mixes with another.
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "o" + std::to_string(n++) + ".bin";
        const std::string data = AddPackage(name, 9 * kMiB, n);
        const std::string local = Local(name);
        // Stale bytes that a resume would keep.
        dltest::WriteFile(local, std::string(c.savedLength, 'x'));
        dltest::WriteFile(local + ".xml", TaskInfoXml(c.savedLength, c.tasks, Url(name), local));
        ASSERT_EQ(Download(Url(name), local), DownloadSuccess) << c.what;
        EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(local), data)) << c.what;
        const auto ranges = Ranges(name);
        ASSERT_EQ(ranges.size(), 2u) << c.what;
        EXPECT_NE(std::find(ranges.begin(), ranges.end(), "bytes=0-4194303"), ranges.end()) << c.what;
    }
}

// A complete file with all tasks finished must report full progress (9 MiB of 9 MiB) without
// sending a single range request.
TEST_F(DownloadTest, CompleteFileIsNotFetchedAgain) {
    const std::string data = AddPackage("done.bin", 9 * kMiB);
    const std::string local = Local("done.bin");
    dltest::WriteFile(local, data);
    dltest::WriteFile(local + ".xml", TaskInfoXml(9 * kMiB, {{0, kBlock - 1, kBlock - 1, 1, 1}, {kBlock, 9 * kMiB, 9 * kMiB, 1, 2}},
                                                  Url("done.bin"), local));
    dltest::ProgressRecorder owner;
    ASSERT_EQ(Download(Url("done.bin"), local, true, &owner), DownloadSuccess);
    EXPECT_TRUE(Ranges("done.bin").empty());
    EXPECT_EQ(owner.lastDownloaded, 9 * kMiB);
    EXPECT_EQ(owner.lastTotal, 9 * kMiB);
}

// The file's bytes are correct, but task 2's position still equals its start; the result is
// Incomplete, so the saved positions are checked, not just the status.
TEST_F(DownloadTest, TasksMarkedCompleteWithoutTheirBytesEndIncomplete) {
    const std::string data = AddPackage("hole.bin", 9 * kMiB);
    const std::string local = Local("hole.bin");
    dltest::WriteFile(local, data);
    // Task 2 claims completion but never advanced.
    dltest::WriteFile(local + ".xml", TaskInfoXml(9 * kMiB, {{0, kBlock - 1, kBlock - 1, 1, 1}, {kBlock, 9 * kMiB, kBlock, 1, 2}},
                                                  Url("hole.bin"), local));
    EXPECT_EQ(Download(Url("hole.bin"), local), Incomplete);
}

// A task-info file without its package does not block the download: it succeeds, and the package
// is written whole.
TEST_F(DownloadTest, TaskInfoWithoutItsPackageStartsOver) {
    const std::string data = AddPackage("gone.bin", 9 * kMiB);
    const std::string local = Local("gone.bin");
    dltest::WriteFile(local + ".xml", TaskInfoXml(9 * kMiB, {{0, kBlock - 1, kBlock - 1, 1, 1}, {kBlock, 9 * kMiB, 9 * kMiB, 1, 2}},
                                                  Url("gone.bin"), local));
    ASSERT_EQ(Download(Url("gone.bin"), local, true), DownloadSuccess);
    EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(local), data));
}

TEST_F(DownloadTest, FailedProbeKeepsAPartialDownloadForLater) {
    const std::string data = AddPackage("keep.bin", 9 * kMiB);
    const std::string local = Local("keep.bin");
    const std::string partial = data.substr(0, kBlock) + std::string(data.size() - kBlock, '\0');
    const std::string info = TaskInfoXml(9 * kMiB, {{0, kBlock - 1, kBlock - 1, 1, 1}, {kBlock, 9 * kMiB, kBlock, 2, 2}},
                                         Url("keep.bin"), local);
    dltest::WriteFile(local, partial);
    dltest::WriteFile(local + ".xml", info);
    std::string deadUrl;
    {
        // The second server lives only inside this block, so deadUrl points at a port that no
        // longer answers and the length probe fails.
        cvtest::MakerServices other(root_ + "/other");
        deadUrl = other.BaseUrl() + "/packages/keep.bin";
    }
    EXPECT_EQ(Download(deadUrl, local), ContentLengthFailed);
    // After the failed probe, the partial package and its task-info file must both be left byte
    // for byte as they were.
    EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(local), partial));
    EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(local + ".xml"), info));

    // The host is back: only the missing task is fetched.
    ASSERT_EQ(Download(Url("keep.bin"), local), DownloadSuccess);
    EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(local), data));
    // Only task 2, which was still in progress (status 2), is requested again once the real host
    // answers.
    EXPECT_EQ(Ranges("keep.bin").size(), 1u);
}
