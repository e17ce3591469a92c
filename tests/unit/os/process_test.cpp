/*
 * Checks the process helpers against real children started from the test helper binary. The
 * process list must show a child under its file name, and the image path lookup must report the
 * path that was executed, even after that file is removed. Termination must end the child at once
 * and must refuse pids that are already gone or that would name a whole group. The walk tests run
 * a private copy of the helper under their own name, so no other process can share it.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "child_process.h"
#include "platform/os/process.h"

namespace {

// A copy of the helper under another name, so that the walk has a unique name to find.
std::string CopyHelper(const std::string& folder, const std::string& name) {
    std::string path = folder + "/" + name;
    std::filesystem::copy_file(CV_OS_TEST_HELPER, path);
    // Gives the owner read, write and execute rights so that the copy can be started as a child.
    std::filesystem::permissions(path, std::filesystem::perms::owner_all);
    return path;
}

bool Listed(int pid, const std::string& exeName) {
    std::vector<cvos::ProcessEntry> list;
    // A failed listing counts as not listed, so the expectation fails instead of passing on an
    // empty list.
    if (!cvos::ListProcesses(list)) return false;
    for (const auto& p : list)
        if (p.pid == pid) return p.exeName == exeName;
    return false;
}

TEST(Processes, WalkShowsAChildUnderItsExecutableName) {
    std::string dir = cvtest::MakeTempFolder("proc");
    std::string exe = CopyHelper(dir, "Walk Probe.bin");
    cvtest::ChildProcess child(exe, {"sleep"});
    ASSERT_TRUE(child.Started());
    EXPECT_TRUE(Listed(child.Pid(), "Walk Probe.bin"));
    EXPECT_EQ(cvos::ProcessImagePath(child.Pid()), exe);
    EXPECT_EQ(cvos::ProcessImagePath(cvos::CurrentProcessId()), std::filesystem::read_symlink("/proc/self/exe").string());
    child.Kill();
}

TEST(Processes, ExecutableRemovedWhileRunningKeepsItsName) {
    std::string dir = cvtest::MakeTempFolder("proc");
    std::string exe = CopyHelper(dir, "gone.bin");
    cvtest::ChildProcess child(exe, {"sleep"});
    ASSERT_TRUE(child.Started());
    // Wait until the child has really executed the copy before removing it.
    for (int i = 0; i < 500 && cvos::ProcessImagePath(child.Pid()) != exe; ++i) usleep(10000);
    ASSERT_EQ(unlink(exe.c_str()), 0);
    // On Linux the kernel adds a " (deleted)" suffix to the link of a removed image. The expected
    // value is the bare path, so ProcessImagePath must give the name without that suffix.
    EXPECT_EQ(cvos::ProcessImagePath(child.Pid()), exe);
    EXPECT_TRUE(Listed(child.Pid(), "gone.bin"));
    child.Kill();
}

TEST(Processes, TerminateEndsTheProcessAtOnce) {
    cvtest::ChildProcess child(CV_OS_TEST_HELPER, {"sleep"});
    ASSERT_TRUE(child.Started());
    ASSERT_TRUE(cvos::TerminateProcess(child.Pid()));
    int status = child.Wait();
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
    // Wait has reaped the child, so its pid no longer names a process.
    EXPECT_FALSE(cvos::TerminateProcess(child.Pid())) << "an ended process cannot be ended again";
    EXPECT_FALSE(cvos::TerminateProcess(0)) << "0 would mean the whole process group";
}

}  // namespace
