/*
 * A Windows-style event built from one mutex, condition variable and flag. Set raises the flag and
 * wakes every waiter for manual reset or one waiter for auto reset. A wait that finds the flag
 * raised on an auto-reset event lowers it under the same lock.
 */
#include "event.h"

namespace cvos {

void Event::Set() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        set_ = true;
    }
    if (manual_) cv_.notify_all();
    else cv_.notify_one();
}

void Event::ResetEvent() {
    std::lock_guard<std::mutex> guard(lock_);
    set_ = false;
}

bool Event::Wait(std::chrono::milliseconds timeout) {
    std::unique_lock<std::mutex> guard(lock_);
    if (!cv_.wait_for(guard, timeout, [this] { return set_; })) return false;
    if (!manual_) set_ = false;
    return true;
}

void Event::Wait() {
    std::unique_lock<std::mutex> guard(lock_);
    cv_.wait(guard, [this] { return set_; });
    if (!manual_) set_ = false;
}

bool Event::IsSet() const {
    std::lock_guard<std::mutex> guard(lock_);
    return set_;
}

}  // namespace cvos
