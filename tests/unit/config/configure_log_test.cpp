// The record's summary in the log and the wait for the background threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <mutex>
#include <sstream>
#include <thread>

#include "config/configure.h"
#include "platform/os/event.h"
#include "private_home.h"
#include "util/logging.h"

namespace {

// "YYYY-MM-DD HH:MM:SS,mmm--[Thread](ID) message": true with the message when
// the line has that layout.
bool SplitLogLine(const std::string& line, std::string& message) {
    // Each '#' must be a digit and every other character must match exactly; the thread id and ")
    // " are checked after this fixed part.
    const std::string stamp = "####-##-## ##:##:##,###--[Thread](";  // # = a digit
    if (line.size() < stamp.size()) return false;
    for (size_t i = 0; i < stamp.size(); ++i) {
        bool digit = line[i] >= '0' && line[i] <= '9';
        if (stamp[i] == '#' ? !digit : line[i] != stamp[i]) return false;
    }
    size_t i = stamp.size(), start = i;
    while (i < line.size() && line[i] >= '0' && line[i] <= '9') ++i;
    // An empty thread id or a missing ") " rejects the line; in "...(12) x" the message is "x".
    if (i == start || line.compare(i, 2, ") ") != 0) return false;
    message = line.substr(i + 2);
    return true;
}

// The messages of the log lines written since the file was configured, with
// the line layout checked on the way.
std::vector<std::string> LoggedMessages(const std::string& path) {
    std::vector<std::string> messages;
    std::istringstream in(cvtest::ReadFile(path));
    std::string line;
    while (std::getline(in, line)) {
        std::string message;
        // A malformed line fails the test, but its empty message is still added so the indexes of
        // later lines stay in place.
        EXPECT_TRUE(SplitLogLine(line, message)) << line;
        messages.push_back(message);
    }
    return messages;
}

// A fresh folder per call means each log file starts empty.
std::string LogFile(const std::string& tag) { return cvtest::MakeTempFolder(tag) + "/run.log"; }

TEST(PrintContent, WritesTheSummaryLinesInOrder) {
    std::string log = LogFile("print");
    // The default logger is sent to this file before the record writes anything, so the file holds
    // only this test's lines.
    cvlog::ConfigureDefaultLogger(log);
    CConfigure c;
    c.loadConfigureFromText(cvtest::ReadFile(cvtest::SourceFile("res/skin/configure/configure.xml")), "");
    c.setMd5("0123456789abcdef0123456789abcdef");
    c.setFileSize(123456789);
    c.addDownloadUrl("https://svc.example/Lumora_svc.exe");
    EXPECT_EQ(c.printContent(), 1);
    // Thirteen lines in a fixed order; the Remote Path line is built from the record itself.
    const std::vector<std::string> expected = {
        " Configure Load From File! ",
        " [File ContentLength]: 123456789",
        " [Downloader Id]: 490",
        " [SoftWare Id]: 0",
        " [Site Id]: 61",
        " [Language Id]: 1033",
        " [Software Name]: Lumora Pixelle",
        " [Software Version]: 1.0.0.0",
        " [Remote Path]: " + c.getDownloadUrl(),
        " [MD5 String]: 0123456789abcdef0123456789abcdef",
        " [Process Name]: LumoraPixelle.exe",
        " [Extra Download Url]: https://svc.example/Lumora_svc.exe",
        " [MD5 Extra String]: ",
    };
    EXPECT_EQ(LoggedMessages(log), expected);
}

TEST(PrintContent, NamesWhereTheValuesCameFrom) {
    struct Case {
        int source;
        const char* line;
    } cases[] = {{0, " Configure Load From Nothing! "}, {1, " Configure Load From Server! "},
                 {2, " Configure Load From File! "}, {7, " Configure Load From Nothing! "}};
    for (const auto& s : cases) {
        std::string log = LogFile("source");
        cvlog::ConfigureDefaultLogger(log);
        CConfigure c;
        c.setConfigSource(s.source);
        c.printContent();
        auto messages = LoggedMessages(log);
        // The summary has 13 lines even for an empty record, with the extra URL at index 11.
        ASSERT_EQ(messages.size(), 13u);
        EXPECT_EQ(messages[0], s.line) << s.source;
        EXPECT_EQ(messages[11], " [Extra Download Url]: ") << "no candidate: empty";
    }
}

TEST(WaitForAllThreadExit, StopsTheWorkersAndWaitsForEachInTurn) {
    std::string log = LogFile("wait");
    cvlog::ConfigureDefaultLogger(log);
    CConfigure c;
    std::mutex orderLock;  // guards order
    std::vector<int> order;
    for (int i = 0; i < 3; ++i) {
        // Each worker spins until exit is requested and then records its index, so none can end
        // before the wait begins.
        c.addThreadHandle(cvos::ThreadHandle::Start([&c, &orderLock, &order, i] {
            while (!c.getExitRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
            std::lock_guard<std::mutex> g(orderLock);
            order.push_back(i);
        }));
    }
    EXPECT_FALSE(c.getExitRequested());
    // The workers end only after the exit flag is set, so WaitForAllThreadExit must set it before
    // it waits, then log its line last.
    c.WaitForAllThreadExit();
    EXPECT_TRUE(c.getExitRequested());
    {
        std::lock_guard<std::mutex> g(orderLock);
        EXPECT_EQ(order.size(), 3u) << "every registered thread has ended when the wait returns";
    }
    auto messages = LoggedMessages(log);
    ASSERT_FALSE(messages.empty());
    EXPECT_EQ(messages.back(), "WaitForAllThreadExit.........");
}

TEST(WaitForAllThreadExit, ThreadThatOverrunsItsTimeOutIsLeftBehind) {
    CConfigure c;
    // A 50 ms limit makes the wait give up on the stuck thread quickly instead of using the 600000
    // ms default.
    c.threadWaitTimeoutMs = 50;
    cvos::Event release(cvos::Event::Reset::Manual);
    std::atomic<bool> secondDone{false};
    // This thread waits on a manual-reset event that only the test sets and ignores the exit flag.
    auto stuck = cvos::ThreadHandle::Start([&release] { release.Wait(); });
    c.addThreadHandle(stuck);
    c.addThreadHandle(cvos::ThreadHandle::Start([&c, &secondDone] {
        while (!c.getExitRequested()) std::this_thread::sleep_for(std::chrono::milliseconds(2));
        secondDone = true;
    }));
    // A null handle stands for a thread that failed to start, and the wait passes over it.
    c.addThreadHandle(nullptr);  // a thread that could not be started
    c.WaitForAllThreadExit();
    EXPECT_FALSE(stuck->Finished()) << "the stuck thread was abandoned, not waited for";
    EXPECT_TRUE(secondDone.load()) << "the next handle was still waited for";
    // The stuck thread refers to release by reference, so it is let go and joined before release
    // goes out of scope.
    release.Set();
    EXPECT_TRUE(stuck->Wait(std::chrono::milliseconds(60000)));
}

}  // namespace
