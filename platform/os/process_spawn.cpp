/*
 * Runs a program without a shell and tracks it until it ends. SplitWindowsCommandLine turns a
 * Windows command line into argv entries. StartArgs launches with posix_spawn and, where the
 * kernel offers it, opens a pidfd for the child. Wait reaps with waitpid WNOHANG between waits on
 * that pidfd or short sleeps. Release closes the pidfd and hands a child that was never reaped to
 * a detached thread, so destroying a ChildProcess does not block.
 */
#include "platform/os/process_spawn.h"

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

extern char** environ;

namespace cvos {

std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine) {
    std::vector<std::string> args;
    std::string current;
    // Lets an argument made only of quotes survive: the input a "" b yields three arguments, the
    // middle one empty.
    bool inArgument = false;  // an argument has started (even an empty "")
    bool quoted = false;
    const size_t n = commandLine.size();
    for (size_t i = 0; i < n;) {
        char c = commandLine[i];
        if (!quoted && (c == ' ' || c == '\t')) {
            if (inArgument) {
                args.push_back(current);
                current.clear();
                inArgument = false;
            }
            ++i;
            continue;
        }
        inArgument = true;
        if (c == '\\') {
            // Example: three backslashes and then a quote. slashes is 3, one backslash is kept
            // and, the count being odd, the quote becomes literal; with two backslashes one is
            // kept and the quote toggles grouping.
            size_t slashes = 0;
            while (i < n && commandLine[i] == '\\') {
                ++slashes;
                ++i;
            }
            if (i < n && commandLine[i] == '"') {
                current.append(slashes / 2, '\\');
                if (slashes % 2 == 1) {
                    current += '"';  // escaped quote
                    ++i;
                }
                // an even count leaves the quote to be read as a delimiter
            } else {
                current.append(slashes, '\\');
            }
            continue;
        }
        if (c == '"') {
            // Inside a group a doubled quote gives one literal quote and the group stays open, so
            // "a""b" yields a"b.
            if (quoted && i + 1 < n && commandLine[i + 1] == '"') {
                current += '"';  // "" inside a quoted group
                i += 2;
                continue;
            }
            quoted = !quoted;
            ++i;
            continue;
        }
        current += c;
        ++i;
    }
    if (inArgument) args.push_back(current);
    return args;
}

ChildProcess::~ChildProcess() { Release(); }

ChildProcess::ChildProcess(ChildProcess&& other) noexcept { *this = std::move(other); }

ChildProcess& ChildProcess::operator=(ChildProcess&& other) noexcept {
    if (this != &other) {
        Release();
        pid_ = other.pid_;
        pidfd_ = other.pidfd_;
        exited_ = other.exited_;
        exitCode_ = other.exitCode_;
        error_ = other.error_;
        // The source gives up its pid and pidfd, so its destructor neither closes the descriptor
        // nor starts a reaper.
        other.pid_ = -1;
        other.pidfd_ = -1;
    }
    return *this;
}

void ChildProcess::Release() {
    if (pidfd_ >= 0) close(pidfd_);
    pidfd_ = -1;
    // A child that Wait saw exit has been reaped already; only one not yet reaped needs the
    // thread.
    if (pid_ > 0 && !exited_) {
        // Nobody waits for this child any more; reap it once it ends so that
        // it does not stay a zombie. The thread ends with the child.
        pid_t pid = pid_;
        try {
            std::thread([pid] {
                int status = 0;
                while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
                }
            }).detach();
        } catch (...) {
            // no thread: the child stays a zombie until this process ends
        }
    }
    pid_ = -1;
    exited_ = false;
}

bool ChildProcess::Start(const std::string& program, const std::string& commandLine) {
    return StartArgs(program, SplitWindowsCommandLine(commandLine));
}

bool ChildProcess::StartArgs(const std::string& program, const std::vector<std::string>& args) {
    // Any earlier child is released first; error_ and exitCode_ are reset, so a failed start
    // leaves ExitCode at -1.
    Release();
    error_ = 0;
    exitCode_ = -1;
    std::vector<std::string> owned;
    owned.reserve(args.size() + 1);
    owned.push_back(program);
    owned.insert(owned.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : owned) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawnattr_t attr;
    posix_spawnattr_init(&attr);
    // The child starts with no blocked signals and SIGPIPE at its default action, whatever the
    // parent had set.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigmask(&attr, &none);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t pid = -1;
    int rc = posix_spawn(&pid, program.c_str(), nullptr, &attr, argv.data(), environ);
    posix_spawnattr_destroy(&attr);
    if (rc != 0) {
        error_ = rc;
        return false;
    }
    pid_ = pid;
    exited_ = false;
#ifdef SYS_pidfd_open
    // When pidfd_open fails it returns -1, and Wait then polls in sleeps of at most 10 ms.
    pidfd_ = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#endif
    return true;
}

ChildProcess::WaitResult ChildProcess::Wait(uint32_t timeoutMs) {
    if (pid_ <= 0) return WaitResult::Failed;
    if (exited_) return WaitResult::Exited;
    auto reap = [this]() -> int {  // 1 exited, 0 running, -1 error
        int status = 0;
        pid_t r = waitpid(pid_, &status, WNOHANG);
        if (r == 0) return 0;
        // EINTR counts as still running, so the loop tries again.
        if (r < 0) return errno == EINTR ? 0 : -1;
        exited_ = true;
        // A normal exit gives its status; a signal gives 128 plus its number, so SIGKILL (9) gives
        // 137.
        exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        return 1;
    };
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int r = reap();
        if (r == 1) return WaitResult::Exited;
        if (r < 0) return WaitResult::Failed;
        auto now = std::chrono::steady_clock::now();
        // The deadline is checked only after a reap, so a time-out of 0 still reports a child that
        // has already ended.
        if (now >= deadline) return WaitResult::TimedOut;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - now).count();
        if (pidfd_ >= 0) {
            pollfd p{pidfd_, POLLIN, 0};
            poll(&p, 1, static_cast<int>(left));
        } else {
            std::this_thread::sleep_for(std::chrono::milliseconds(left < 10 ? left : 10));
        }
    }
}

}  // namespace cvos
