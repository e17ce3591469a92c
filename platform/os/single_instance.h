// One running instance per product, standing in for the named mutex
// "VLY_Downloader_%d", FindWindowW and SwitchToThisWindow:
// - the mutex is an flock on a lock file of that name;
// - the window class "CV_UI_Frame_%d" is a Unix socket of that name on which
//   the running instance's window listens; a second start connects to it and
//   asks for "bring to front".
// Both live in a private folder of the user: <runtime folder>/CVDownloader-<uid>,
// mode 0700 and owned by the user (the runtime folder is $XDG_RUNTIME_DIR, else
// the temp folder, which other users share). The listener answers only
// processes of the same user.
#pragma once

#include <functional>
#include <string>
#include <thread>

namespace cvos {

// The private folder for lock files and sockets, created on demand. "" when it
// cannot be created or is not safe (not ours, a symlink, open to others).
std::string InstanceFolder();

class SingleInstance {
public:
    enum class Result {
        Owned,          // this process holds the lock
        AlreadyExists,  // another process holds it
        Error,          // the lock could not be made (treated as "no other instance")
    };

    SingleInstance() = default;
    ~SingleInstance() { Release(); }
    SingleInstance(const SingleInstance&) = delete;
    SingleInstance& operator=(const SingleInstance&) = delete;

    // Takes the lock named name (e.g. "VLY_Downloader_490"). On AlreadyExists
    // the object holds nothing.
    Result TryAcquire(const std::string& name);
    // Drops the lock. Only closes a descriptor, so the crash handler may call it.
    void Release();
    bool Owned() const { return fd_ >= 0; }

    // True when a window of the class listens (the running instance's).
    static bool FindWindow(const std::string& className);
    // Asks the window of the class to come to the front; true when it
    // acknowledged within the time-out.
    static bool SwitchToWindow(const std::string& className, int timeoutMs = 3000);

private:
    int fd_ = -1;
};

// The window's side: listens on the socket of its class and calls onActivate
// (on the listener's own thread; post to the UI thread from there) for every
// "bring to front" request of a process of the same user. The listener thread
// is owned by this object and joined by Stop() or the destructor.
class WindowActivationListener {
public:
    WindowActivationListener() = default;
    ~WindowActivationListener() { Stop(); }
    WindowActivationListener(const WindowActivationListener&) = delete;
    WindowActivationListener& operator=(const WindowActivationListener&) = delete;

    bool Start(const std::string& className, std::function<void()> onActivate);
    void Stop();
    bool Running() const { return listenFd_ >= 0; }

private:
    void Run();

    int listenFd_ = -1;
    int wakeRead_ = -1;
    int wakeWrite_ = -1;
    std::string socketPath_;
    unsigned long socketInode_ = 0;
    std::function<void()> onActivate_;
    std::thread thread_;
};

}  // namespace cvos
