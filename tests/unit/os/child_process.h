// A child process of the tests with pipes to its standard input and output.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

namespace cvtest {

class ChildProcess {
public:
    // Starts program with args (argv[0] = program) and the extra environment
    // entries ("NAME=value") added to the test's own environment.
    ChildProcess(const std::string& program, const std::vector<std::string>& args,
                 const std::vector<std::string>& extraEnv = {});
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    bool Started() const { return pid_ > 0; }
    pid_t Pid() const { return pid_; }
    // One line of the child's output without its line end; "" on end or time-out.
    std::string ReadLine(int timeoutMs = 20000);
    // Closes the child's standard input (children that wait on it then end).
    void CloseInput();
    // Waits for the child to end; the raw wait status, or -1 on time-out.
    int Wait(int timeoutMs = 20000);
    void Kill();

private:
    pid_t pid_ = -1;
    int in_ = -1;
    int out_ = -1;
    std::string buffer_;
    bool reaped_ = false;
};

// A fresh folder under the temp folder.
std::string MakeTempFolder(const std::string& tag);

}  // namespace cvtest
