// Starting programs with a Windows-style command line.
#include "platform/os/process_spawn.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include "maker_services.h"
#include "signing_keys.h"

namespace {

// One splitter case: the raw command line and the exact argument vector expected from it. An empty
// vector means no arguments at all.
struct SplitCase {
    const char* line;
    std::vector<std::string> args;
};

class SplitCommandLineTest : public ::testing::TestWithParam<SplitCase> {};

TEST_P(SplitCommandLineTest, SplitsLikeTheWindowsRuntime) {
    EXPECT_EQ(cvos::SplitWindowsCommandLine(GetParam().line), GetParam().args);
}

// Worked example for the 2n rule: the fourth escape case is the text `"a\\" b`. The two
// backslashes before the quote become one, and that quote closes the group, giving `a\` and `b`.
// The last case shows that shell punctuation passes through as ordinary characters. Test names are
// Line0, Line1 and so on, by position.
INSTANTIATE_TEST_SUITE_P(
    Cases, SplitCommandLineTest,
    ::testing::Values(
        SplitCase{"", {}},
        SplitCase{"   \t ", {}},
        SplitCase{" /VERYSILENT /SP- /NORESTART", {"/VERYSILENT", "/SP-", "/NORESTART"}},
        SplitCase{"/DIR=\"/opt/My Product\" /LANG=en", {"/DIR=/opt/My Product", "/LANG=en"}},
        SplitCase{"a\\\\b c\\d", {"a\\\\b", "c\\d"}},             // backslashes not before a quote stay
        SplitCase{"\"a\\\\\" b", {"a\\", "b"}},                   // 2n backslashes + quote: n, quote delimits
        SplitCase{"a\\\"b c", {"a\"b", "c"}},                     // 2n+1 backslashes + quote: literal quote
        SplitCase{"\"a\\\\\\\"b\" c", {"a\\\"b", "c"}},
        SplitCase{"\"\" x", {"", "x"}},                           // an empty quoted argument is kept
        SplitCase{"\"a \"\"b\"\" c\"", {"a \"b\" c"}},            // "" inside quotes is a literal quote
        SplitCase{"/sptrack \"setup_v2.exe\"", {"/sptrack", "setup_v2.exe"}},
        SplitCase{"\"unterminated group", {"unterminated group"}},
        SplitCase{"x;rm -rf $HOME `id` |y", {"x;rm", "-rf", "$HOME", "`id`", "|y"}}),
    [](const auto& info) { return "Line" + std::to_string(info.index); });

class ChildProcessTest : public ::testing::Test {
protected:
    void SetUp() override { dir_ = cvtest::MakeTempDir("spawn"); }
    void TearDown() override { cvtest::RemoveTree(dir_); }
    std::string dir_;
};

// The line carries the marker path inside a quoted argument and after an unquoted `$(`. If any
// shell interpreted the line, touch would create the marker, so the test finally requires that the
// marker does not exist. Arg[6] being `$(touch` shows the text was only split at spaces.
TEST_F(ChildProcessTest, ArgumentsArriveSplitAndWithoutAShell) {
    std::string log = dir_ + "/setup.log";
    std::string marker = dir_ + "/pwned";
    cvos::ChildProcess p;
    std::string line = " /VERYSILENT /DIR=\"" + dir_ + "/My Folder\" /LOG=\"" + log +
                       "\" /sptrack \"a;touch " + marker + "\" $(touch " + marker + ")";
    ASSERT_TRUE(p.Start(cvtest::BinaryDir() + "/bin/demo-setup", line));
    ASSERT_EQ(p.Wait(60000), cvos::ChildProcess::WaitResult::Exited);
    EXPECT_EQ(p.ExitCode(), 0);
    std::string text = cvtest::ReadWholeFile(log);
    EXPECT_NE(text.find("Arg[1]: /VERYSILENT\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Arg[2]: /DIR=" + dir_ + "/My Folder\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Arg[5]: a;touch " + marker + "\n"), std::string::npos) << text;
    EXPECT_NE(text.find("Arg[6]: $(touch\n"), std::string::npos) << text;
    struct stat st {};
    EXPECT_NE(stat(marker.c_str(), &st), 0) << "a shell ran part of the command line";
}

// StartArgs takes a ready argument vector, so "exit 7" reaches sh as one argument. A second Wait
// after the exit still reports Exited.
TEST_F(ChildProcessTest, ReportsTheExitCode) {
    cvos::ChildProcess p;
    ASSERT_TRUE(p.StartArgs("/bin/sh", {"-c", "exit 7"}));
    ASSERT_EQ(p.Wait(60000), cvos::ChildProcess::WaitResult::Exited);
    EXPECT_EQ(p.ExitCode(), 7);
    EXPECT_FALSE(p.Running());
    EXPECT_EQ(p.Wait(0), cvos::ChildProcess::WaitResult::Exited);  // asking again is harmless
}

// The 200 wait ends while sleep still runs. After SIGKILL the exit code is reported as 128 plus
// the signal number, 137 here.
TEST_F(ChildProcessTest, WaitTimesOutWhileTheChildRuns) {
    cvos::ChildProcess p;
    ASSERT_TRUE(p.StartArgs("/bin/sleep", {"30"}));
    EXPECT_EQ(p.Wait(200), cvos::ChildProcess::WaitResult::TimedOut);
    EXPECT_TRUE(p.Running());
    ASSERT_EQ(kill(p.Pid(), SIGKILL), 0);
    ASSERT_EQ(p.Wait(60000), cvos::ChildProcess::WaitResult::Exited);
    EXPECT_EQ(p.ExitCode(), 128 + SIGKILL);
}

// A failed Start leaves no child, so Wait(0) reports Failed, and the same object can be started
// again. The second file has mode 0644 with no execute bits, which gives EACCES instead of ENOENT.
TEST_F(ChildProcessTest, MissingOrNonExecutableProgramDoesNotStart) {
    cvos::ChildProcess p;
    EXPECT_FALSE(p.Start(dir_ + "/missing.exe", " /VERYSILENT"));
    EXPECT_EQ(p.Error(), ENOENT);
    EXPECT_EQ(p.Wait(0), cvos::ChildProcess::WaitResult::Failed);
    std::string plain = dir_ + "/plain.exe";
    cvtest::WriteWholeFile(plain, "not a program");
    chmod(plain.c_str(), 0644);
    EXPECT_FALSE(p.Start(plain, ""));
    EXPECT_EQ(p.Error(), EACCES);
}

}  // namespace
