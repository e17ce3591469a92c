/*
 * Wraps std::thread so that a caller can wait with a time-out. The thread sets a shared
 * manual-reset event when the body returns, Wait blocks on that event, and only a thread seen to
 * have ended is joined.
 */
#include "thread.h"

#include <ctime>
#include <system_error>

namespace cvos {

std::shared_ptr<ThreadHandle> ThreadHandle::Start(std::function<void()> body) {
    std::shared_ptr<ThreadHandle> handle(new ThreadHandle());
    // The lambda keeps its own share of the event, so the event outlives a handle that is
    // destroyed while the thread still runs detached.
    auto done = handle->done_;
    try {
        handle->thread_ = std::thread([body = std::move(body), done]() {
            body();
            done->Set();
        });
        handle->valid_ = true;
    } catch (const std::system_error&) {
        handle->valid_ = false;
    }
    return handle;
}

ThreadHandle::~ThreadHandle() {
    if (!thread_.joinable()) return;
    // A handle released on its own thread cannot join itself; a thread not
    // ended is abandoned after a time-out and the process ends it.
    if (done_->IsSet() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    else thread_.detach();
}

bool ThreadHandle::Wait(std::chrono::milliseconds timeout) {
    if (!valid_) return true;
    if (!done_->Wait(timeout)) return false;
    // A join from the thread's own thread would throw, so it is skipped there.
    if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
    return true;
}

uint64_t GetTickCount64() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    // For example, 5 s and 250000000 ns give 5250 ms.
    return static_cast<uint64_t>(ts.tv_sec) * 1000u + static_cast<uint64_t>(ts.tv_nsec) / 1000000u;
}

uint32_t GetTickCount() { return static_cast<uint32_t>(GetTickCount64()); }

void SleepMs(uint32_t ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

}  // namespace cvos
