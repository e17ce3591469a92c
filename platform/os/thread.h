// Threads with a waitable handle, standing in for _beginthreadex + WaitForSingleObject.
// A thread that does not end within a wait's time-out is left running; its owner
// never waits for it again (the handle detaches it when destroyed unfinished).
#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <thread>

#include "event.h"

namespace cvos {

class ThreadHandle {
public:
    // Starts body on a new thread. Never throws: a thread that cannot be
    // started gives a handle whose Valid() is false.
    static std::shared_ptr<ThreadHandle> Start(std::function<void()> body);

    ~ThreadHandle();
    ThreadHandle(const ThreadHandle&) = delete;
    ThreadHandle& operator=(const ThreadHandle&) = delete;

    bool Valid() const { return valid_; }
    // True when the thread ended within the time-out (then it is joined).
    bool Wait(std::chrono::milliseconds timeout);
    bool Finished() const { return done_->IsSet(); }

private:
    ThreadHandle() = default;
    std::thread thread_;
    std::shared_ptr<Event> done_ = std::make_shared<Event>(Event::Reset::Manual);
    bool valid_ = false;
};

using ThreadPtr = std::shared_ptr<ThreadHandle>;

// Milliseconds since an arbitrary start, like GetTickCount (32-bit wrap-around).
uint32_t GetTickCount();
uint64_t GetTickCount64();
void SleepMs(uint32_t ms);

}  // namespace cvos
