// The two transfer callbacks of a ranged GET: how received blocks land in the
// package file, and which response headers stop a request.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "download/download_thread.h"
#include "download/libcurl_tool.h"
#include "maker_services.h"

namespace {

class RangeWriteTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cvtest::MakeTempDir("cv_range_write_");
        path_ = dir_ + "/package.bin";
        int err = 0;
        file_ = CPackageFile::Open(path_, err);
        ASSERT_TRUE(file_) << err;
        thread_ = std::make_shared<CDownloadThread>(&file_->writeLock(), file_);
    }
    void TearDown() override {
        thread_.reset();
        file_.reset();
        cvtest::RemoveTree(dir_);
    }
    void Give(CTask& task) { thread_->doTask(&task); }
    size_t Feed(const std::string& block) {
        std::string copy = block;
        return CLibcurlTool::downloadFunc(copy.data(), 1, copy.size(), thread_.get());
    }
    size_t Header(const std::string& line) {
        std::string copy = line;
        return CLibcurlTool::HeaderCallback(copy.data(), 1, copy.size(), thread_.get());
    }
    std::string FileText() {
        file_.reset();
        std::ifstream in(path_, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::string dir_, path_;
    std::shared_ptr<CPackageFile> file_;
    std::shared_ptr<CDownloadThread> thread_;
};

void MakeTask(CTask& t, int64_t start, int64_t end, int64_t length) {
    t.StartPos = start;
    t.EndPos = end;
    t.DownloadedPos = start;
    t.ContentLength = length;
    t.TaskId = 1;
}

}  // namespace

TEST_F(RangeWriteTest, OvershootingBlockIsCutAtEndPos) {
    // Task covering bytes 2..5 of a 10-byte file; the server sends 3 extra.
    CTask task;
    MakeTask(task, 2, 5, 10);
    Give(task);
    EXPECT_EQ(Feed("ab"), 2u);
    EXPECT_EQ(task.DownloadedPos.load(), 4);
    EXPECT_EQ(Feed("cdXYZ"), 2u);  // n - k: libcurl then ends the request with 23
    EXPECT_EQ(task.DownloadedPos.load(), 5);
    EXPECT_EQ(FileText(), std::string("\0\0abcd", 6));
}

TEST_F(RangeWriteTest, ExactFinalBlockIsWrittenWhole) {
    CTask task;
    MakeTask(task, 0, 3, 10);
    Give(task);
    EXPECT_EQ(Feed("abcd"), 4u);
    EXPECT_EQ(task.DownloadedPos.load(), task.EndPos);
    EXPECT_EQ(FileText(), "abcd");
}

TEST_F(RangeWriteTest, OvershootInALaterBlockWritesNothing) {
    // The range arrives whole, then the extra bytes come in a block of their
    // own: they must not land on the range's last byte.
    CTask task;
    MakeTask(task, 0, 3, 10);
    Give(task);
    EXPECT_EQ(Feed("abcd"), 4u);
    EXPECT_TRUE(thread_->rangeEndWritten());
    EXPECT_EQ(Feed("XYZ"), 0u);
    EXPECT_EQ(task.DownloadedPos.load(), 3);
    EXPECT_EQ(FileText(), "abcd");
}

TEST_F(RangeWriteTest, RangeOneByteShortIsNotWrittenToTheEnd) {
    // Bytes 0..2 of the range 0..3 bring DownloadedPos to EndPos while byte 3
    // is still missing; only the next block completes the range.
    CTask task;
    MakeTask(task, 0, 3, 10);
    Give(task);
    EXPECT_EQ(Feed("abc"), 3u);
    EXPECT_EQ(task.DownloadedPos.load(), task.EndPos);
    EXPECT_FALSE(thread_->rangeEndWritten());
    EXPECT_EQ(Feed("d"), 1u);
    EXPECT_TRUE(thread_->rangeEndWritten());
    EXPECT_EQ(FileText(), "abcd");
}

TEST_F(RangeWriteTest, LastTaskNeverWritesPastTheEndOfTheFile) {
    // The last task's EndPos is the file length (one past the last byte).
    CTask task;
    MakeTask(task, 4, 10, 10);
    Give(task);
    EXPECT_EQ(Feed("456789"), 6u);  // reaches the end exactly: a normal finish
    EXPECT_EQ(task.DownloadedPos.load(), 10);
    EXPECT_EQ(Feed("!"), 0u);       // anything more is refused
    CTask again;
    MakeTask(again, 4, 10, 10);
    Give(again);
    thread_->setRangeEndWritten(false);  // a new request
    EXPECT_EQ(Feed("4567890123"), 6u);  // a whole-file answer is cut before byte 10
    EXPECT_EQ(again.DownloadedPos.load(), 10);
    const std::string text = FileText();
    EXPECT_EQ(text.size(), 10u);
    EXPECT_EQ(text.substr(4), "456789");
}

TEST_F(RangeWriteTest, ContentRangeTotalMustMatchTheFileLength) {
    CTask task;
    MakeTask(task, 0, 4194303, 10485760);
    Give(task);
    struct Case {
        const char* line;
        bool accepted;
    } cases[] = {
        {"Content-Range: bytes 0-4194303/10485760\r\n", true},
        {"Content-Range: bytes 0-4194303/10485761\r\n", false},
        {"Content-Range: bytes 0-4194303/*\r\n", false},  // "*" parses as 0
        {"Content-Range: bytes 0-4194303\r\n", false},    // no "/" at all
        {"Content-Type: application/octet-stream\r\n", true},
    };
    for (const Case& c : cases) {
        const std::string line = c.line;
        EXPECT_EQ(Header(line), c.accepted ? line.size() : 0u) << c.line;
    }
}

TEST_F(RangeWriteTest, UnknownFileLengthSkipsEveryHeaderCheck) {
    CTask task;
    MakeTask(task, 0, 99, 0);
    Give(task);
    const std::string line = "Content-Range: bytes 0-99/12345\r\n";
    EXPECT_EQ(Header(line), line.size());
    EXPECT_EQ(Header("CF-RAY: 1a2b-SIN\r\n"), 18u);
    EXPECT_EQ(task.cdnInfo, "");
}

TEST_F(RangeWriteTest, CdnHeadersBuildTheTaskDescription) {
    CTask task;
    MakeTask(task, 0, 99, 100);
    task.probeCdnInfo = "SIN/HIT";
    Give(task);
    Header("CF-RAY: 8a1b2c3d-SIN\r\n");
    EXPECT_EQ(task.cdnInfo, "SIN");
    Header("CF-Cache-Status: MISS\r\n");
    EXPECT_EQ(task.cdnInfo, "SIN/MISS");

    // Served like the probe: the description is cleared, so the summary only
    // lists tasks that went elsewhere.
    CTask same;
    MakeTask(same, 0, 99, 100);
    same.probeCdnInfo = "SIN/HIT";
    Give(same);
    Header("CF-Cache-Status: HIT\r\n");
    Header("CF-RAY: 77-SIN\r\n");
    EXPECT_EQ(same.cdnInfo, "");
}
