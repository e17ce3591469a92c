// Starting a program with a Windows-style command line, standing in for
// CreateProcessW + WaitForSingleObject + GetExitCodeProcess.
//
// The program is started directly with posix_spawn, never through a shell:
// argv[0] is the program's path and the remaining arguments are split from the
// command line by the Windows quoting rules (the rules of CommandLineToArgvW
// for arguments after the first), with the quotes removed.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace cvos {

// Splits a command line the way a Windows program's C runtime does:
// blanks and tabs separate arguments; "..." groups; 2n backslashes before a
// quote give n backslashes and the quote toggles grouping; 2n+1 backslashes
// before a quote give n backslashes and a literal quote; other backslashes are
// literal; "" inside a quoted group gives a literal quote.
std::vector<std::string> SplitWindowsCommandLine(const std::string& commandLine);

// A started child process. Destroying it closes our side of it; a child that
// is still running keeps running and is reaped in the background once it ends.
class ChildProcess {
public:
    enum class WaitResult { Exited, TimedOut, Failed };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&& other) noexcept;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // Starts program with the arguments split from commandLine. False (with
    // errno-style error()) when it cannot be started; nothing runs then.
    bool Start(const std::string& program, const std::string& commandLine);
    // Starts program with arguments given one by one (argv[0] = program).
    bool StartArgs(const std::string& program, const std::vector<std::string>& args);

    bool Running() const { return pid_ > 0 && !exited_; }
    pid_t Pid() const { return pid_; }
    int Error() const { return error_; }

    // Waits up to timeoutMs for the child to end.
    WaitResult Wait(uint32_t timeoutMs);
    // The exit code once it has exited: the exit status, or 128 + signal.
    int ExitCode() const { return exitCode_; }

private:
    void Release();

    pid_t pid_ = -1;
    int pidfd_ = -1;
    bool exited_ = false;
    int exitCode_ = -1;
    int error_ = 0;
};

}  // namespace cvos
