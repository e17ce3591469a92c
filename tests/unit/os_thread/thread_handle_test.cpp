// Threads with a waitable handle: waits with a time-out, abandoned threads,
// and a handle whose last owner is its own thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "platform/os/thread.h"

using namespace std::chrono_literals;

TEST(ThreadHandle, WaitReturnsWhenTheThreadEnds) {
    std::atomic<int> ran{0};
    auto h = cvos::ThreadHandle::Start([&] { ran = 1; });
    ASSERT_TRUE(h->Valid());
    EXPECT_TRUE(h->Wait(10s));
    EXPECT_EQ(ran, 1);
    EXPECT_TRUE(h->Finished());
    EXPECT_TRUE(h->Wait(0ms)) << "a second wait on an ended thread succeeds at once";
}

TEST(ThreadHandle, WaitTimesOutOnAThreadThatGoesOn) {
    cvos::Event release(cvos::Event::Reset::Manual);
    auto h = cvos::ThreadHandle::Start([&] { release.Wait(); });
    EXPECT_FALSE(h->Wait(50ms));
    EXPECT_FALSE(h->Finished());
    release.Set();
    EXPECT_TRUE(h->Wait(10s));
}

TEST(ThreadHandle, LastReferenceDroppedOnItsOwnThreadDoesNotAbort) {
    // The thread keeps the only reference to its own handle and drops it last.
    cvos::Event handed(cvos::Event::Reset::Manual), done(cvos::Event::Reset::Manual);
    auto holder = std::make_shared<cvos::ThreadPtr>();
    auto h = cvos::ThreadHandle::Start([holder, &handed, &done] {
        handed.Wait();
        cvos::ThreadPtr self = std::move(*holder);
        self.reset();  // destroys the handle on this very thread
        done.Set();
    });
    *holder = h;
    h.reset();
    handed.Set();
    EXPECT_TRUE(done.Wait(10s));
}

TEST(ThreadHandle, AutoResetEventWakesOneWaitPerSet) {
    cvos::Event e(cvos::Event::Reset::Auto);
    e.Set();
    EXPECT_TRUE(e.Wait(0ms));
    EXPECT_FALSE(e.Wait(20ms)) << "the first wait reset the event";
}
