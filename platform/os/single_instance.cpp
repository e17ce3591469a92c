/*
 * Two mechanisms share a per-user private folder. An flock on a file named after the instance
 * decides which process owns it, held for as long as fd_ stays open. A Unix socket named after a
 * window class lets other processes detect the running window and ask it to come forward.
 * WindowActivationListener binds that socket and runs a thread that accepts clients from the same
 * user. On the line "activate\n" it calls the callback and answers "ok\n". SwitchToWindow is the
 * client side of that exchange. Stop wakes the thread through a pipe, joins it, and removes the
 * socket only if it is still the one bound.
 */
#include "single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "debug_output.h"
#include "special_folders.h"

namespace cvos {
namespace {

constexpr char kActivateRequest[] = "activate\n";
constexpr char kActivateReply[] = "ok\n";

// Names become file names inside the private folder: nothing that could leave it.
bool SafeName(const std::string& name) {
    // No slash keeps the name inside the folder, the length limit keeps the socket path short, and
    // "." and ".." are refused.
    return !name.empty() && name.size() < 80 && name.find('/') == std::string::npos && name != "." && name != "..";
}

bool FillAddress(const std::string& path, sockaddr_un& addr) {
    std::memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    // A path too long for sun_path, counting its terminating null, is refused rather than
    // truncated.
    if (path.size() >= sizeof addr.sun_path) return false;
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool PeerIsSameUser(int fd, pid_t* pid = nullptr) {
    ucred cred{};
    socklen_t len = sizeof cred;
    // SO_PEERCRED reports the peer's credentials at connect time, compared here with our effective
    // uid.
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) return false;
    if (pid) *pid = cred.pid;
    return cred.uid == geteuid();
}

// Connects to the window socket of the class; -1 when nobody listens there
// or the listener is not ours.
int ConnectToWindow(const std::string& className) {
    if (!SafeName(className)) return -1;
    std::string folder = InstanceFolder();
    if (folder.empty()) return -1;
    sockaddr_un addr{};
    if (!FillAddress(folder + "/" + className, addr)) return -1;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return -1;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !PeerIsSameUser(fd)) {
        close(fd);
        return -1;
    }
    return fd;
}

// Reads until a line end, the buffer is full or the time-out passes.
std::string ReadLine(int fd, int timeoutMs) {
    std::string text;
    char buf[64];
    // Stops at a newline or after 64 bytes. Bytes after the newline stay in the result, so
    // "activate\nx" does not match the request. Each poll waits timeoutMs anew, so the total wait
    // can exceed it.
    while (text.size() < sizeof buf && text.find('\n') == std::string::npos) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, timeoutMs) <= 0) break;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n <= 0) break;
        text.append(buf, static_cast<size_t>(n));
    }
    return text;
}

bool WriteAll(int fd, const char* data, size_t len) {
    while (len > 0) {
        // MSG_NOSIGNAL turns a closed peer into a failed send instead of a SIGPIPE.
        ssize_t n = send(fd, data, len, MSG_NOSIGNAL);
        if (n <= 0) return false;
        data += n;
        len -= static_cast<size_t>(n);
    }
    return true;
}

}  // namespace

std::string InstanceFolder() {
    // The uid in the name keeps users who share a runtime folder apart.
    std::string folder = RuntimeFolder() + "/CVDownloader-" + std::to_string(geteuid());
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        OutputDebugString("instance folder cannot be created: " + folder + ": " + std::strerror(errno));
        return {};
    }
    struct stat st{};
    // lstat does not follow a symlink; the folder must be a directory owned by us with no group or
    // other permission bits.
    if (lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != geteuid() ||
        (st.st_mode & 077) != 0) {
        OutputDebugString("instance folder is not private, not used: " + folder);
        return {};
    }
    return folder;
}

SingleInstance::Result SingleInstance::TryAcquire(const std::string& name) {
    // Dropping any earlier lock first means a second call does not leak a descriptor.
    Release();
    if (!SafeName(name)) return Result::Error;
    std::string folder = InstanceFolder();
    if (folder.empty()) return Result::Error;
    std::string path = folder + "/" + name;
    // O_NOFOLLOW refuses a symlink at the lock path. The file is never removed; ownership lives
    // only in the lock on this descriptor.
    int fd = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        OutputDebugString("instance lock cannot be opened: " + path + ": " + std::strerror(errno));
        return Result::Error;
    }
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        int err = errno;
        close(fd);
        // EWOULDBLOCK means another process holds the lock.
        if (err == EWOULDBLOCK) return Result::AlreadyExists;
        OutputDebugString("instance lock cannot be taken: " + path + ": " + std::strerror(err));
        return Result::Error;
    }
    fd_ = fd;
    return Result::Owned;
}

void SingleInstance::Release() {
    if (fd_ >= 0) {
        close(fd_);  // closing the descriptor drops the flock
        fd_ = -1;
    }
}

bool SingleInstance::FindWindow(const std::string& className) {
    int fd = ConnectToWindow(className);
    if (fd < 0) return false;
    close(fd);
    return true;
}

bool SingleInstance::SwitchToWindow(const std::string& className, int timeoutMs) {
    int fd = ConnectToWindow(className);
    if (fd < 0) return false;
    bool ok = WriteAll(fd, kActivateRequest, sizeof kActivateRequest - 1) &&
              ReadLine(fd, timeoutMs) == kActivateReply;
    close(fd);
    return ok;
}

bool WindowActivationListener::Start(const std::string& className, std::function<void()> onActivate) {
    Stop();
    if (!SafeName(className)) return false;
    std::string folder = InstanceFolder();
    if (folder.empty()) return false;
    std::string path = folder + "/" + className;
    sockaddr_un addr{};
    if (!FillAddress(path, addr)) {
        OutputDebugString("window socket path is too long: " + path);
        return false;
    }
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    // A socket left by an instance that ended without cleaning up, or by an
    // earlier window of ours: the newest window takes the name over.
    unlink(path.c_str());
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 8) != 0) {
        OutputDebugString("window socket cannot listen: " + path + ": " + std::strerror(errno));
        close(fd);
        return false;
    }
    struct stat st{};
    // The inode lets Stop tell whether the path still names this socket; when stat fails it is 0,
    // and Stop then leaves the path alone.
    socketInode_ = stat(path.c_str(), &st) == 0 ? static_cast<unsigned long>(st.st_ino) : 0;
    int pipeFds[2];
    if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    listenFd_ = fd;
    wakeRead_ = pipeFds[0];
    wakeWrite_ = pipeFds[1];
    socketPath_ = path;
    onActivate_ = std::move(onActivate);
    try {
        thread_ = std::thread(&WindowActivationListener::Run, this);
    } catch (...) {
        // Thread creation can throw; Stop then closes the descriptors and removes the socket.
        Stop();
        return false;
    }
    return true;
}

void WindowActivationListener::Stop() {
    if (wakeWrite_ >= 0) {
        // The byte wakes the poll in Run; its write result is ignored.
        char c = 'q';
        (void)!write(wakeWrite_, &c, 1);
    }
    if (thread_.joinable()) thread_.join();
    if (listenFd_ >= 0) {
        close(listenFd_);
        listenFd_ = -1;
        // Remove the socket only when it is still ours (a later window may
        // have taken the name over).
        struct stat st{};
        if (stat(socketPath_.c_str(), &st) == 0 && static_cast<unsigned long>(st.st_ino) == socketInode_)
            unlink(socketPath_.c_str());
    }
    if (wakeRead_ >= 0) close(wakeRead_);
    if (wakeWrite_ >= 0) close(wakeWrite_);
    wakeRead_ = wakeWrite_ = -1;
}

void WindowActivationListener::Run() {
    for (;;) {
        pollfd fds[2] = {{listenFd_, POLLIN, 0}, {wakeRead_, POLLIN, 0}};
        if (poll(fds, 2, -1) < 0) {
            if (errno == EINTR) continue;
            return;
        }
        // The wake pipe is checked first, so Stop wins even while a connection is pending.
        if (fds[1].revents) return;
        if (!(fds[0].revents & POLLIN)) continue;
        int client = accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (client < 0) continue;
        pid_t peer = 0;
        // Clients are served one at a time, so a slow client can hold off others for up to two
        // seconds per poll.
        if (PeerIsSameUser(client, &peer) && ReadLine(client, 2000) == kActivateRequest) {
            OutputDebugString("bring to front requested by process " + std::to_string(peer));
            // Runs on the listener thread and before the reply, so the caller's SwitchToWindow
            // returns true only after the callback returns.
            if (onActivate_) onActivate_();
            WriteAll(client, kActivateReply, sizeof kActivateReply - 1);
        }
        close(client);
    }
}

}  // namespace cvos
