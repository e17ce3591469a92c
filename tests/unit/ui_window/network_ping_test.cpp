// PingUrl with a stand-in "ping" program first on PATH: a real child process
// whose output is the Linux ping's, so the parsing and the host filter are
// checked without raw sockets.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "maker_services.h"
#include "util/network_ping.h"

namespace {

// The temporary folder is put in front of PATH, so "ping" resolves to the script written there.
// TearDown puts the old PATH back and deletes the folder.
class FakePing : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cvtest::MakeTempDir("cv_ping");
        oldPath_ = std::getenv("PATH") ? std::getenv("PATH") : "";
        setenv("PATH", (dir_ + ":" + oldPath_).c_str(), 1);
    }
    void TearDown() override {
        setenv("PATH", oldPath_.c_str(), 1);
        cvtest::RemoveTree(dir_);
    }
    // The stand-in notes its arguments in a file and prints the given output.
    void WritePing(const std::string& output) {
        std::ofstream(dir_ + "/out.txt") << output;
        // The script writes all its arguments as one line to args.txt and then prints out.txt. If
        // args.txt exists, the program was started.
        const std::string script = "#!/bin/sh\necho \"$@\" > '" + dir_ + "/args.txt'\ncat '" + dir_ + "/out.txt'\n";
        std::ofstream(dir_ + "/ping") << script;
        chmod((dir_ + "/ping").c_str(), 0755);
    }
    std::string Args() {
        std::ifstream in(dir_ + "/args.txt");
        std::string line;
        std::getline(in, line);
        return line;
    }
    bool Started() { return access((dir_ + "/args.txt").c_str(), F_OK) == 0; }

    std::string dir_, oldPath_;
};

// Three replies of 20.4, 31.9 and 0.045 ms, followed by the usual statistics footer.
const char* kReplies =
    "PING host.example (10.0.0.1) 56(84) bytes of data.\n"
    "64 bytes from 10.0.0.1: icmp_seq=1 ttl=57 time=20.4 ms\n"
    "64 bytes from 10.0.0.1: icmp_seq=2 ttl=57 time=31.9 ms\n"
    "64 bytes from 10.0.0.1: icmp_seq=3 ttl=57 time=0.045 ms\n"
    "\n--- host.example ping statistics ---\n"
    "3 packets transmitted, 3 received, 0% packet loss, time 2003ms\n"
    "rtt min/avg/max/mdev = 0.045/17.449/31.900/13.100 ms\n";

}  // namespace

TEST_F(FakePing, AveragesTheWholeMillisecondsOfTheReplies) {
    WritePing(kReplies);
    // Only the whole milliseconds count: 20 + 31 + 0 = 51, and 51 / 3 = 17. The -w value is the
    // timeout, and -c is twice it: a timeout of 5 gives 10 here and a timeout of 1 gives 2 below.
    EXPECT_EQ(FuntionImpl::PingUrl("host.example", 5), (20 + 31 + 0) / 3);
    EXPECT_EQ(Args(), "-c 10 -w 5 host.example");
}

TEST_F(FakePing, NoReplyLinesGiveMinusThree) {
    WritePing("ping: nowhere.invalid: Name or service not known\n");
    // Output that contains no reply lines gives -3, even though the program ran.
    EXPECT_EQ(FuntionImpl::PingUrl("nowhere.invalid", 1), -3);
    EXPECT_EQ(Args(), "-c 2 -w 1 nowhere.invalid");
}

TEST_F(FakePing, HostsThatAreNotNamesOrAddressesStartNothing) {
    WritePing(kReplies);
    // Hosts with spaces, quotes, shell characters, a leading dash, a port, or an empty name are
    // refused with -2 before any process is started.
    for (const char* host : {"a b", "a&b", "a\"b", "a'b", "h;id", "$(id)", "-f", "", "127.0.0.1:8080"}) {
        EXPECT_EQ(FuntionImpl::PingUrl(host, 1), -2) << host;
    }
    EXPECT_FALSE(Started());
}

TEST(PingOutput, OnlyCompleteTimeFieldsCount) {
    long long sum = 0;
    int count = 0;
    // "time=12 ms" adds 12 and "time=7.9 ms" adds 7, for a sum of 19 over 2 replies. The final
    // "time=", which has no number, is not counted.
    FuntionImpl::SumPingReplyTimes("time=12 ms\ntime=7.9 ms\ntime=", sum, count);
    EXPECT_EQ(count, 2);
    EXPECT_EQ(sum, 19);
}
