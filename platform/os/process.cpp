/*
 * Lists processes by walking /proc for numeric names and reading each one's /proc/<pid>/exe link;
 * it also ends processes with SIGKILL.
 */
#include "process.h"

#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace cvos {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

bool ParsePid(const char* name, int& pid) {
    if (!name || !*name) return false;
    char* end = nullptr;
    long v = std::strtol(name, &end, 10);
    // Rejects "self" (strtol returns 0 with end at 's'), trailing non-digits, 0, and values beyond
    // int.
    if (*end != '\0' || v <= 0 || v > INT_MAX) return false;
    pid = static_cast<int>(v);
    return true;
}

}  // namespace

std::string ProcessImagePath(int pid) {
    std::string link = "/proc/" + std::to_string(pid) + "/exe";
    char buf[PATH_MAX];
    // readlink does not terminate the buffer, so the string is built from the returned length n.
    ssize_t n = readlink(link.c_str(), buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    // The kernel marks an executable that was removed while running.
    static const std::string deleted = " (deleted)";
    if (path.size() > deleted.size() && path.compare(path.size() - deleted.size(), deleted.size(), deleted) == 0)
        path.resize(path.size() - deleted.size());
    return path;
}

bool ListProcesses(std::vector<ProcessEntry>& out) {
    out.clear();
    std::unique_ptr<DIR, DirCloser> dir(opendir("/proc"));
    if (!dir) return false;
    while (dirent* e = readdir(dir.get())) {
        int pid = 0;
        if (!ParsePid(e->d_name, pid)) continue;
        std::string path = ProcessImagePath(pid);
        // A process whose link cannot be read is left out rather than listed without a name.
        if (path.empty()) continue;
        auto slash = path.rfind('/');
        out.push_back({pid, slash == std::string::npos ? path : path.substr(slash + 1)});
    }
    return true;
}

// Requiring pid > 0 keeps kill away from 0 and negative values, which address process groups.
bool TerminateProcess(int pid) { return pid > 0 && kill(pid, SIGKILL) == 0; }

int CurrentProcessId() { return static_cast<int>(getpid()); }

}  // namespace cvos
