// FindProcessByFullPath: finds (and may end) the processes that run a given
// executable, to free a package file that a running setup program holds.
#include <cerrno>

#include "platform/os/process.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace FuntionImpl {
namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return s;
}

}  // namespace

int FindProcessByFullPath(const std::string& fullPath, bool kill, bool alsoTmp) {
    const std::string wantedPath = Lower(fullPath);
    auto slash = wantedPath.rfind('/');
    const std::string name = slash == std::string::npos ? wantedPath : wantedPath.substr(slash + 1);
    // x.exe -> x.tmp: the unpacking copy of a running setup program.
    std::string tmpName;
    if (alsoTmp) tmpName = name.size() >= 3 ? name.substr(0, name.size() - 3) + "tmp" : "tmp";

    std::vector<cvos::ProcessEntry> processes;
    if (!cvos::ListProcesses(processes)) return -2;

    const int self = cvos::CurrentProcessId();
    int found = -1;
    for (const auto& p : processes) {
        std::string exe = Lower(p.exeName);
        if (exe != name && !(alsoTmp && exe == tmpName)) continue;
        CV_LOG << " Find proc: " << p.pid;
        if (p.pid == self) continue;
        std::string image = Lower(cvos::ProcessImagePath(p.pid));
        CV_LOG << " Get proc info: " << image.size() << ", " << image;
        bool match = image == wantedPath || (alsoTmp && image.find(".tmp") != std::string::npos);
        if (!match) continue;
        found = p.pid;
        if (kill) {
            bool ended = cvos::TerminateProcess(p.pid);
            int err = ended ? 0 : errno;
            CV_LOG << " Kill proc: " << (ended ? 1 : 0) << ", " << err;
        }
        if (!alsoTmp) break;
    }
    return found;
}

}  // namespace FuntionImpl
