// Processes on Linux, standing in for the Toolhelp snapshot,
// GetModuleFileNameExW and TerminateProcess: a walk of /proc.
#pragma once

#include <string>
#include <vector>

namespace cvos {

struct ProcessEntry {
    int pid = 0;
    std::string exeName;  // file name of /proc/<pid>/exe (" (deleted)" removed)
};

// Every process whose executable can be read. False when /proc cannot be listed.
bool ListProcesses(std::vector<ProcessEntry>& out);
// The full path of the process's executable, "" when it cannot be read (a
// process of another user, or one that has ended).
std::string ProcessImagePath(int pid);
// Ends the process at once (SIGKILL). False with errno set when it fails.
bool TerminateProcess(int pid);
int CurrentProcessId();

}  // namespace cvos
