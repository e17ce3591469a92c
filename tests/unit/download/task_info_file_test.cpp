// The task-info file: its exact layout, reading it back, and the list moves
// that decide which tasks are handed out again.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "download/task_manager.h"
#include "maker_services.h"

namespace {

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
}

std::string TaskXml(int64_t start, int64_t end, int64_t pos, int status, int id) {
    return "    <Task>\n        <StartPos>" + std::to_string(start) + "</StartPos>\n        <EndPos>" +
           std::to_string(end) + "</EndPos>\n        <DownloadedPos>" + std::to_string(pos) +
           "</DownloadedPos>\n        <RemotePath>http://127.0.0.1:1/packages/p.bin</RemotePath>\n"
           "        <LocalPath>/tmp/p.bin</LocalPath>\n        <TaskStatus>" +
           std::to_string(status) + "</TaskStatus>\n        <TaskId>" + std::to_string(id) +
           "</TaskId>\n        <RequestTimes>0</RequestTimes>\n    </Task>\n";
}

class TaskInfoFileTest : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cvtest::MakeTempDir("cv_task_info_");
        info_ = dir_ + "/p.bin.xml";
    }
    void TearDown() override { cvtest::RemoveTree(dir_); }
    std::string dir_, info_;
};

}  // namespace

TEST_F(TaskInfoFileTest, SavesTheElementLayoutAndReadsItBack) {
    const std::string text = "<TaskInfo>\n    <TasksCount>2</TasksCount>\n    <ContentLength>10485760</ContentLength>\n"
                             "    <DownloadTime>1234</DownloadTime>\n" +
                             TaskXml(0, 4194303, 4194303, 1, 1) + TaskXml(4194304, 10485760, 5000000, 3, 2) +
                             "</TaskInfo>\n";
    WriteAll(info_, text);
    CDownloadTaskManager m("http://127.0.0.1:1/packages/p.bin", dir_ + "/p.bin", info_);
    EXPECT_FALSE(m.readTaskInfo());  // task 2 is unfinished
    EXPECT_EQ(m.getContentLengthValue(), 10485760);
    EXPECT_EQ(m.getDownloadTime(), 1234);
    ASSERT_EQ(m.getAllTasks().size(), 2u);
    // The complete task is taken, the handed-out one pending again and resumed
    // from its saved position.
    ASSERT_EQ(m.getTakenTasks().size(), 1u);
    EXPECT_EQ(m.getTakenTasks()[0]->TaskId.load(), 1);
    ASSERT_EQ(m.getPendingTasks().size(), 1u);
    EXPECT_EQ(m.getPendingTasks()[0]->DownloadedPos.load(), 5000000);
    EXPECT_EQ(m.getPendingTasks()[0]->ContentLength, 10485760);

    std::filesystem::remove(info_);
    ASSERT_TRUE(m.saveTaskInfo());
    EXPECT_EQ(ReadAll(info_), text);
    EXPECT_FALSE(std::filesystem::exists(info_ + ".tmp"));
}

TEST_F(TaskInfoFileTest, ReadsElementsInAnyOrderAndSkipsUnknownOnes) {
    WriteAll(info_,
             "<TaskInfo><Extra>1</Extra><Task><TaskId>1</TaskId><RequestTimes>9</RequestTimes><TaskStatus>1</TaskStatus>"
             "<EndPos>99</EndPos><StartPos>0</StartPos><DownloadedPos>99</DownloadedPos></Task>"
             "<ContentLength>99</ContentLength><TasksCount>1</TasksCount></TaskInfo>");
    CDownloadTaskManager m("u", dir_ + "/p.bin", info_);
    EXPECT_TRUE(m.readTaskInfo());
    ASSERT_EQ(m.getAllTasks().size(), 1u);
    const CTask& t = *m.getAllTasks()[0];
    EXPECT_EQ(t.EndPos, 99);
    EXPECT_EQ(t.RequestTimes.load(), 0);  // never read: counts this run only
    EXPECT_EQ(m.getTasksCount(), 1);
    EXPECT_FALSE(m.hasUnfinishedTasks());
}

TEST_F(TaskInfoFileTest, FailedSaveKeepsThePreviousFile) {
    WriteAll(info_, "<TaskInfo><TasksCount>1</TasksCount><ContentLength>5</ContentLength>"
                    "<DownloadTime>0</DownloadTime>" + TaskXml(0, 5, 3, 3, 1) + "</TaskInfo>");
    const std::string before = ReadAll(info_);
    CDownloadTaskManager m("u", dir_ + "/p.bin", info_);
    m.readTaskInfo();
    // A folder where the temporary file should go makes the write fail.
    std::filesystem::create_directory(info_ + ".tmp");
    EXPECT_FALSE(m.saveTaskInfo());
    EXPECT_EQ(ReadAll(info_), before);
}

TEST(TaskListTest, FailedTasksGoBackToThePendingQueue) {
    CTaskManager m;
    for (int k = 1; k <= 3; ++k) {
        auto* t = new CTask();
        t->TaskId = k;
        m.addTask(t);
    }
    CTask* a = m.getNextTask();
    CTask* b = m.getNextTask();
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->TaskId.load(), 1);
    EXPECT_EQ(a->TaskStatus.load(), TaskTaken);
    a->TaskStatus = TaskFailed;
    b->TaskStatus = TaskComplete;
    m.requeueFailedTasks();
    // Pending now: 3, then the failed 1.
    EXPECT_EQ(m.getNextTask()->TaskId.load(), 3);
    EXPECT_EQ(m.getNextTask()->TaskId.load(), 1);
    EXPECT_EQ(m.getNextTask(), nullptr);
    EXPECT_TRUE(m.hasUnfinishedTasks());
    EXPECT_FALSE(m.isAllTasksDone());
    for (const auto& t : m.getAllTasks()) {
        t->TaskStatus = TaskComplete;
        t->DownloadedPos = t->EndPos;
    }
    EXPECT_FALSE(m.hasUnfinishedTasks());
    EXPECT_TRUE(m.isAllTasksDone());
}
