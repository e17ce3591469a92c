// Whole downloads over loopback: a good file arrives intact, and each server
// fault ends in the result that names it.
#include <tinyxml2.h>

#include "download_fixture.h"
#include "download/download_result.h"
#include "platform/os/network_alive.h"

using dltest::DownloadTest;

namespace {

struct TaskShape {
    int64_t start, end;
};

// Reads the task list the download saved beside the file. It returns no tasks if that file cannot
// be loaded, and expects every saved task to have status 1.
std::vector<TaskShape> SavedTasks(const std::string& infoPath) {
    std::vector<TaskShape> out;
    tinyxml2::XMLDocument doc;
    if (doc.LoadFile(infoPath.c_str()) != tinyxml2::XML_SUCCESS) return out;
    for (auto* t = doc.RootElement()->FirstChildElement("Task"); t; t = t->NextSiblingElement("Task")) {
        out.push_back({t->FirstChildElement("StartPos")->Int64Text(), t->FirstChildElement("EndPos")->Int64Text()});
        EXPECT_EQ(t->FirstChildElement("TaskStatus")->IntText(), 1);
    }
    return out;
}

}  // namespace

// 13 MiB + 5 bytes gives three ranges of 4 MiB, 4 MiB and 5 MiB + 5. cf_colo=SIN makes the host
// report that colo, so the summary holds the probe in T(...) and one entry per range in C(...).
// checkMD5 returns 1 on a match.
TEST_F(DownloadTest, MultiTaskFileArrivesWithTheRightMd5AndCdnSummary) {
    const std::string data = AddPackage("setup.exe", 13 * 1048576 + 5);
    dltest::ProgressRecorder owner;
    std::string cdn;
    const int r = Download(Url("setup.exe", "cf_colo=SIN"), Local("setup.exe"), true, &owner, &cdn);
    ASSERT_EQ(r, DownloadSuccess);
    CDownLoadImpl impl;
    EXPECT_EQ(impl.checkMD5(Local("setup.exe"), dltest::Md5Hex(data), "", ""), 1);
    EXPECT_EQ(dltest::ReadFile(Local("setup.exe")).size(), data.size());
    // The probe saw a cache hit, each of the three ranges a miss.
    EXPECT_EQ(cdn, "T(SIN/HIT);C(SIN/MISS;SIN/MISS;SIN/MISS;)");
    EXPECT_GT(owner.calls, 0);
    EXPECT_EQ(owner.lastTotal, static_cast<int64_t>(data.size()));
    EXPECT_EQ(Ranges("setup.exe").size(), 3u);
}

// Tasks are 4194304 bytes and the remainder joins the last task. 10485760 gives 0–4194303 and
// 4194304–10485760, with the last end equal to the file size. 3145728 is below one task, so it is
// a single task. 8388608 gives two tasks, not three.
TEST_F(DownloadTest, SplitsIntoFourMegabyteTasksWithTheRemainderLast) {
    struct Case {
        size_t size;
        std::vector<TaskShape> tasks;
    } cases[] = {
        {10485760, {{0, 4194303}, {4194304, 10485760}}},
        {3145728, {{0, 3145728}}},
        {8388608, {{0, 4194303}, {4194304, 8388608}}},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "p" + std::to_string(n++) + ".bin";
        // n has already been incremented, so each package gets a different seed.
        const std::string data = AddPackage(name, c.size, n);
        ASSERT_EQ(Download(Url(name), Local(name)), DownloadSuccess) << c.size;
        EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(Local(name)), data)) << c.size;
        const auto saved = SavedTasks(Local(name) + ".xml");
        ASSERT_EQ(saved.size(), c.tasks.size()) << c.size;
        for (size_t i = 0; i < saved.size(); ++i) {
            EXPECT_EQ(saved[i].start, c.tasks[i].start);
            EXPECT_EQ(saved[i].end, c.tasks[i].end);
        }
    }
}

TEST_F(DownloadTest, FaultsEndInTheirResults) {
    AddPackage("small.bin", 1536 * 1024);
    struct Case {
        const char* what;
        std::string query;
        int result;
    } cases[] = {
        {"every range answered with an error", "status=503", TooManyFailedRequests},
        {"redirect loop", "loop=1", TooManyRedirects},
        {"Content-Range total changes after the probe", "size_delta=7&size_after=1", TooManyFailedRequests},
    };
    for (const Case& c : cases) {
        // Each case writes its own local file, so a leftover file from one case cannot affect the
        // next.
        const std::string local = Local("small-" + std::to_string(c.result) + ".bin");
        EXPECT_EQ(Download(Url("small.bin", c.query), local), c.result) << c.what;
    }
}

// The total changes after the probe: at least four range requests are made, yet the file keeps
// size 0.
TEST_F(DownloadTest, ChangedContentRangeTotalAbortsBeforeAnyByteIsWritten) {
    AddPackage("moving.bin", 1536 * 1024);
    ASSERT_EQ(Download(Url("moving.bin", "size_delta=7&size_after=1"), Local("moving.bin")), TooManyFailedRequests);
    EXPECT_GE(Ranges("moving.bin").size(), 4u);
    EXPECT_EQ(std::filesystem::file_size(Local("moving.bin")), 0u);
}

TEST_F(DownloadTest, UnreachableHostFailsTheSizeProbe) {
    // A port that was just free: connections are refused at once.
    std::string url;
    {
        // The services are destroyed at the end of this block, so their port is free and refuses
        // connections.
        cvtest::MakerServices other(root_ + "/other");
        url = other.BaseUrl() + "/packages/none.bin";
    }
    EXPECT_EQ(Download(url, Local("none.bin")), ContentLengthFailed);
}

TEST_F(DownloadTest, UnopenableLocalFileFails) {
    AddPackage("a.bin", 2 * 1048576);
    // The parent folder does not exist, so the local file cannot be opened.
    EXPECT_EQ(Download(Url("a.bin"), work_ + "/no-such-folder/a.bin"), OpenFileFailed);
}

TEST_F(DownloadTest, NetworkReportedDownEndsTheDownload) {
    AddPackage("net.bin", 6 * 1048576);
    // A check returning false with error 0 counts as the network being down; the override is
    // removed right after, so later downloads use the real check.
    cvos::SetNetworkAliveOverride([](const std::string&, int& error) {
        error = 0;
        return false;
    });
    const int r = Download(Url("net.bin", "rate=1000000"), Local("net.bin"));
    cvos::SetNetworkAliveOverride(nullptr);
    EXPECT_EQ(r, NetworkDown);

    // A check that itself fails counts as a live network.
    cvos::SetNetworkAliveOverride([](const std::string&, int& error) {
        error = 5;
        return false;
    });
    const int r2 = Download(Url("net.bin"), Local("net2.bin"));
    cvos::SetNetworkAliveOverride(nullptr);
    EXPECT_EQ(r2, DownloadSuccess);
}

// The limit is 1048576 bytes: one byte under it is refused only when the size check is on, and
// exactly 1048576 passes.
TEST_F(DownloadTest, SizeCheckRefusesFilesUnderOneMegabyte) {
    struct Case {
        size_t size;
        bool sizeCheck;
        int result;
    } cases[] = {
        {1048575, true, FileTooSmall},
        {1048575, false, DownloadSuccess},
        {1048576, true, DownloadSuccess},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string name = "s" + std::to_string(n++) + ".bin";
        AddPackage(name, c.size, n);
        EXPECT_EQ(Download(Url(name), Local(name), c.sizeCheck), c.result) << c.size << " " << c.sizeCheck;
    }
}

// After the redirect, every range goes to real.bin: 9 MiB gives a 4 MiB task and a 5 MiB task, so
// two ranges. entry.bin and __gate see no ranged GET.
TEST_F(DownloadTest, BackUrlOfARedirectIsWhereEveryRangeGoes) {
    const std::string data = AddPackage("real.bin", 9 * 1048576);
    ASSERT_EQ(Download(Url("entry.bin", "redirect=real.bin"), Local("real.bin")), DownloadSuccess);
    EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(Local("real.bin")), data));
    EXPECT_EQ(Ranges("real.bin").size(), 2u);
    EXPECT_TRUE(Ranges("entry.bin").empty());
    EXPECT_TRUE(Ranges("__gate").empty());
}

TEST_F(DownloadTest, OvershootingResponsesNeverWriteBeyondTheirRange) {
    // Every response carries 5 bytes more than asked: each request ends
    // failed, but what it wrote up to its task's end is right, and nothing
    // lands past the end of the file.
    const std::string data = AddPackage("over.bin", 9 * 1048576);
    EXPECT_EQ(Download(Url("over.bin", "overshoot=5"), Local("over.bin")), TooManyFailedRequests);
    EXPECT_TRUE(dltest::SameBytes(dltest::ReadFile(Local("over.bin")), data));
}

TEST_F(DownloadTest, StalledServerEndsWithNoProgress) {
    AddPackage("stall.bin", 1536 * 1024);
    // No body byte ever arrives; each request fails after 20 s without
    // progress, and 30 s without a byte ends the download.
    EXPECT_EQ(Download(Url("stall.bin", "stall_after=0&stall_seconds=60"), Local("stall.bin")), NoProgress);
}

// ignore_range=1 makes the host send the whole file to a ranged request; that answer is refused,
// so the download ends failed.
TEST_F(DownloadTest, WholeFileAnswerToARangedRequestIsRefused) {
    const std::string data = AddPackage("whole.bin", 9 * 1048576);
    EXPECT_EQ(Download(Url("whole.bin", "ignore_range=1"), Local("whole.bin")), TooManyFailedRequests);
    // Nothing was written beyond the end of the file.
    EXPECT_LE(std::filesystem::file_size(Local("whole.bin")), data.size());
}
