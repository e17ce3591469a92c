/*
 * Exercises the one-instance lock and the window activation channel across processes. The test
 * helper plays the other process, and the lines it prints tell the test what state it is in. A
 * lock name held by a live process is reported as existing, and it is free again once that process
 * ends, is killed or releases it. A listener registered under a class name can be found and asked
 * to activate, once per request. The fixture points XDG_RUNTIME_DIR at a fresh folder for each
 * test, so the locks and sockets of different tests never meet.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <thread>

#include "child_process.h"
#include "platform/os/single_instance.h"

namespace {

using cvos::SingleInstance;

// Every test gets its own runtime folder; the children inherit it.
class SingleInstanceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // TearDown restores this value; an empty saved value means the variable was unset and is
        // removed again.
        saved_ = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
        runtime_ = cvtest::MakeTempFolder("runtime");
        ASSERT_FALSE(runtime_.empty());
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    void TearDown() override {
        if (saved_.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
    }

    std::string saved_, runtime_;
};

TEST_F(SingleInstanceTest, SecondProcessWithTheSameNameIsToldAnotherOneRuns) {
    cvtest::ChildProcess first(CV_OS_TEST_HELPER, {"hold", "VLY_Downloader_490"});
    // Reading the line first makes sure the child holds the lock before this process tries for it.
    ASSERT_EQ(first.ReadLine(), "owned");
    SingleInstance second;
    EXPECT_EQ(second.TryAcquire("VLY_Downloader_490"), SingleInstance::Result::AlreadyExists);
    EXPECT_FALSE(second.Owned());
    SingleInstance otherProduct;
    // A different name is a separate lock, unaffected by the one the child holds.
    EXPECT_EQ(otherProduct.TryAcquire("VLY_Downloader_491"), SingleInstance::Result::Owned);
    // Closing the child's input ends its wait, so the child exits normally.
    first.CloseInput();
    ASSERT_NE(first.Wait(), -1);
    // The same object that failed earlier may try again, and now it wins.
    EXPECT_EQ(second.TryAcquire("VLY_Downloader_490"), SingleInstance::Result::Owned) << "the first one has ended";
}

TEST_F(SingleInstanceTest, LockOfAKilledInstanceIsFreeAgain) {
    cvtest::ChildProcess first(CV_OS_TEST_HELPER, {"hold", "VLY_Downloader_5"});
    ASSERT_EQ(first.ReadLine(), "owned");
    // The killed child runs no cleanup, yet its lock must still become free.
    first.Kill();
    ASSERT_NE(first.Wait(), -1);
    SingleInstance next;
    EXPECT_EQ(next.TryAcquire("VLY_Downloader_5"), SingleInstance::Result::Owned);
}

TEST_F(SingleInstanceTest, ReleasedLockGoesToTheNextProcess) {
    SingleInstance owner;
    ASSERT_EQ(owner.TryAcquire("VLY_Downloader_8"), SingleInstance::Result::Owned);
    {
        // The child lives only inside this block, so it is gone before the owner releases the
        // lock.
        cvtest::ChildProcess blocked(CV_OS_TEST_HELPER, {"hold", "VLY_Downloader_8"});
        EXPECT_EQ(blocked.ReadLine(), "exists");
    }
    owner.Release();
    EXPECT_FALSE(owner.Owned());
    cvtest::ChildProcess next(CV_OS_TEST_HELPER, {"hold", "VLY_Downloader_8"});
    EXPECT_EQ(next.ReadLine(), "owned");
}

TEST_F(SingleInstanceTest, SecondStartBringsTheRunningWindowToTheFront) {
    std::atomic<int> activations{0};
    cvos::WindowActivationListener window;
    // Counts each activation request received under this class name; the counter is atomic.
    ASSERT_TRUE(window.Start("CV_UI_Frame_490", [&] { ++activations; }));
    cvtest::ChildProcess second(CV_OS_TEST_HELPER, {"switch", "CV_UI_Frame_490"});
    EXPECT_EQ(second.ReadLine(), "found 1");
    EXPECT_EQ(second.ReadLine(), "switched 1");
    int status = second.Wait();
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(activations.load(), 1) << "looking for the window does not activate it; the request does, once";
}

TEST_F(SingleInstanceTest, WindowInAnotherProcessIsActivatedOncePerRequest) {
    cvtest::ChildProcess first(CV_OS_TEST_HELPER, {"window", "VLY_Downloader_77", "CV_UI_Frame_77"});
    // The helper prints the lock result and whether its listener started on one line.
    ASSERT_EQ(first.ReadLine(), "owned ready");
    EXPECT_TRUE(SingleInstance::FindWindow("CV_UI_Frame_77"));
    EXPECT_FALSE(SingleInstance::FindWindow("CV_UI_Frame_78")) << "another product's class";
    // Each switch request yields exactly one activated line from the helper.
    EXPECT_TRUE(SingleInstance::SwitchToWindow("CV_UI_Frame_77"));
    EXPECT_EQ(first.ReadLine(), "activated");
    EXPECT_TRUE(SingleInstance::SwitchToWindow("CV_UI_Frame_77"));
    EXPECT_EQ(first.ReadLine(), "activated");
}

TEST_F(SingleInstanceTest, WindowOfAKilledInstanceIsNotFoundAndItsNameCanBeTakenOver) {
    cvtest::ChildProcess first(CV_OS_TEST_HELPER, {"window", "VLY_Downloader_3", "CV_UI_Frame_3"});
    ASSERT_EQ(first.ReadLine(), "owned ready");
    first.Kill();
    ASSERT_NE(first.Wait(), -1);
    // The killed helper's listener no longer answers, so its class reads as absent.
    EXPECT_FALSE(SingleInstance::FindWindow("CV_UI_Frame_3"));
    EXPECT_FALSE(SingleInstance::SwitchToWindow("CV_UI_Frame_3", 500));
    std::atomic<int> activations{0};
    cvos::WindowActivationListener window;
    // A new listener can take the class name that the killed process left behind.
    ASSERT_TRUE(window.Start("CV_UI_Frame_3", [&] { ++activations; }));
    EXPECT_TRUE(SingleInstance::SwitchToWindow("CV_UI_Frame_3"));
    EXPECT_EQ(activations.load(), 1);
}

TEST_F(SingleInstanceTest, StoppedWindowIsGone) {
    cvos::WindowActivationListener window;
    ASSERT_TRUE(window.Start("CV_UI_Frame_9", [] {}));
    ASSERT_TRUE(SingleInstance::FindWindow("CV_UI_Frame_9"));
    window.Stop();
    EXPECT_FALSE(window.Running());
    EXPECT_FALSE(SingleInstance::FindWindow("CV_UI_Frame_9"));
    struct stat st{};
    // The socket file is named after the class and lies inside the instance folder.
    EXPECT_NE(stat((cvos::InstanceFolder() + "/CV_UI_Frame_9").c_str(), &st), 0) << "the socket file is removed";
}

TEST_F(SingleInstanceTest, FolderOpenToOthersIsNotUsed) {
    // Builds the folder name CVDownloader- followed by the effective uid, then opens it to
    // everyone with mode 0777.
    std::string folder = runtime_ + "/CVDownloader-" + std::to_string(geteuid());
    ASSERT_EQ(mkdir(folder.c_str(), 0700), 0);
    ASSERT_EQ(chmod(folder.c_str(), 0777), 0);
    // A folder writable by others yields no instance folder, and both the lock and the listener
    // then refuse to work.
    EXPECT_EQ(cvos::InstanceFolder(), "");
    SingleInstance instance;
    EXPECT_EQ(instance.TryAcquire("VLY_Downloader_1"), SingleInstance::Result::Error);
    cvos::WindowActivationListener window;
    EXPECT_FALSE(window.Start("CV_UI_Frame_1", [] {}));
}

TEST_F(SingleInstanceTest, NamesCannotLeaveTheInstanceFolder) {
    SingleInstance instance;
    // A name with a path part is refused, and so is an empty name.
    EXPECT_EQ(instance.TryAcquire("../VLY_Downloader_1"), SingleInstance::Result::Error);
    EXPECT_EQ(instance.TryAcquire(""), SingleInstance::Result::Error);
    cvos::WindowActivationListener window;
    EXPECT_FALSE(window.Start("a/b", [] {}));
    EXPECT_FALSE(SingleInstance::FindWindow("../CV_UI_Frame_1"));
}

}  // namespace
