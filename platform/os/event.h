// A Windows-style event: auto-reset or manual-reset, waitable with a time-out.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace cvos {

class Event {
public:
    enum class Reset { Auto, Manual };

    explicit Event(Reset reset = Reset::Auto, bool initiallySet = false)
        : manual_(reset == Reset::Manual), set_(initiallySet) {}
    Event(const Event&) = delete;
    Event& operator=(const Event&) = delete;

    void Set();
    void ResetEvent();
    // Waits until the event is set or the time-out passes; true when it was set.
    // An auto-reset event is reset by the wait that sees it set.
    bool Wait(std::chrono::milliseconds timeout);
    void Wait();
    bool IsSet() const;

private:
    const bool manual_;
    mutable std::mutex lock_;  // guards set_
    std::condition_variable cv_;
    bool set_;
};

}  // namespace cvos
