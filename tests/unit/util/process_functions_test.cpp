/*
 * Tests FindProcessByFullPath by running copies of a helper program under chosen paths in a temp
 * folder. It checks which pid is returned and which processes end. Each test copies the helper,
 * starts it with "sleep", and waits until the process reports that image path before searching.
 * The second argument makes the function kill the match. With the third argument also set, a .tmp
 * copy of the setup running from another folder is ended as well.
 */
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include "child_process.h"
#include "platform/os/process.h"
#include "util/function_impl.h"

namespace {

namespace fs = std::filesystem;

// Owner-only rwx permissions make the copy executable. copy_file throws if the target already
// exists, so each folder and name pair is used once.
std::string CopyHelper(const std::string& folder, const std::string& name) {
    fs::create_directories(folder);
    std::string path = folder + "/" + name;
    fs::copy_file(CV_OS_TEST_HELPER, path);
    fs::permissions(path, fs::perms::owner_all);
    return path;
}

// Waits until the child runs the copy (the spawn has replaced the image).
void WaitUntilRunning(const cvtest::ChildProcess& child, const std::string& path) {
    // This polls up to 1000 times every 5 ms, about 5 seconds. It returns quietly on timeout, and
    // the expectations that follow then fail.
    for (int i = 0; i < 1000 && cvos::ProcessImagePath(child.Pid()) != path; ++i) usleep(5000);
}

class FindProcess : public ::testing::Test {
protected:
    void SetUp() override { root_ = cvtest::MakeTempFolder("findproc"); }
    std::string root_;
};

TEST_F(FindProcess, FindsTheProcessRunningThatExactPath) {
    std::string exe = CopyHelper(root_ + "/pkg", "LumoraSetup_1.0.exe");
    cvtest::ChildProcess child(exe, {"sleep"});
    ASSERT_TRUE(child.Started());
    WaitUntilRunning(child, exe);
    EXPECT_EQ(FuntionImpl::FindProcessByFullPath(exe, false, false), child.Pid());
    // The comparison ignores case, as on the original system.
    std::string upper = root_ + "/PKG/LUMORASETUP_1.0.EXE";
    // A path differing only in case still finds the same pid.
    EXPECT_EQ(FuntionImpl::FindProcessByFullPath(upper, false, false), child.Pid());
    EXPECT_EQ(kill(child.Pid(), 0), 0) << "finding does not end the process";
    child.Kill();
}

TEST_F(FindProcess, SameNameStartedFromAnotherFolderIsNotAMatch) {
    std::string running = CopyHelper(root_ + "/elsewhere", "LumoraSetup.exe");
    cvtest::ChildProcess child(running, {"sleep"});
    ASSERT_TRUE(child.Started());
    WaitUntilRunning(child, running);
    // Only the full path counts. A same-named program in another folder gives -1 and survives,
    // even with kill requested.
    EXPECT_EQ(FuntionImpl::FindProcessByFullPath(root_ + "/pkg/LumoraSetup.exe", true, false), -1);
    EXPECT_EQ(kill(child.Pid(), 0), 0) << "a process that did not match is left alone";
    child.Kill();
}

TEST_F(FindProcess, KillEndsTheMatchingProcess) {
    std::string exe = CopyHelper(root_ + "/pkg", "LumoraSetup.exe");
    cvtest::ChildProcess child(exe, {"sleep"});
    ASSERT_TRUE(child.Started());
    WaitUntilRunning(child, exe);
    // With kill requested the pid is still returned, and the child's wait status shows it died
    // from SIGKILL.
    EXPECT_EQ(FuntionImpl::FindProcessByFullPath(exe, true, false), child.Pid());
    int status = child.Wait();
    ASSERT_NE(status, -1);
    ASSERT_TRUE(WIFSIGNALED(status));
    EXPECT_EQ(WTERMSIG(status), SIGKILL);
}

TEST_F(FindProcess, AlsoTmpEndsTheUnpackingCopyAndTheSetupItself) {
    std::string setup = CopyHelper(root_ + "/pkg", "LumoraSetup.exe");
    std::string unpacker = CopyHelper(root_ + "/is-1A2B.tmp", "LumoraSetup.tmp");
    cvtest::ChildProcess a(setup, {"sleep"});
    cvtest::ChildProcess b(unpacker, {"sleep"});
    ASSERT_TRUE(a.Started());
    ASSERT_TRUE(b.Started());
    WaitUntilRunning(a, setup);
    WaitUntilRunning(b, unpacker);
    // Either pid may be reported, but both processes must end.
    int found = FuntionImpl::FindProcessByFullPath(setup, true, true);
    EXPECT_TRUE(found == a.Pid() || found == b.Pid()) << found;
    for (auto* c : {&a, &b}) {
        int status = c->Wait();
        ASSERT_NE(status, -1);
        EXPECT_TRUE(WIFSIGNALED(status)) << "both are ended: alsoTmp does not stop at the first match";
    }
}

TEST_F(FindProcess, OwnProcessIsNeverReported) {
    // Other copies of this test program may run beside it (ctest -j): they are
    // fair matches; this process never is.
    int found = FuntionImpl::FindProcessByFullPath(cvos::ProcessImagePath(cvos::CurrentProcessId()), false, false);
    EXPECT_NE(found, static_cast<int>(cvos::CurrentProcessId()));
}

TEST_F(FindProcess, NothingRunningGivesMinusOne) {
    EXPECT_EQ(FuntionImpl::FindProcessByFullPath(root_ + "/none/Nothing.exe", true, true), -1);
    // An empty path matches nothing.
    EXPECT_EQ(FuntionImpl::FindProcessByFullPath("", false, false), -1);
}

}  // namespace
