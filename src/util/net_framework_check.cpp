// The .NET Framework check: does the installed product want a newer framework
// than the machine has (NetFrameCheck.db in its folder against the registry)?
#include <cstdio>
#include <cstring>
#include <memory>

#include "platform/os/registry.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace FuntionImpl {
namespace {

struct FileCloser {
    void operator()(FILE* f) const { fclose(f); }
};

std::string WithSlash(std::string folder) {
    if (folder.empty() || folder.back() != '/') folder += '/';
    return folder;
}

}  // namespace

std::string GetNetFrameworkVersion() {
    std::string version;
    if (!cvos::RegistryReadString(cvos::RegistryHive::LocalMachine,
                                  "SOFTWARE\\Microsoft\\NET Framework Setup\\NDP\\v4\\Client", "Version", version))
        return {};
    return version;
}

std::string ReadRequiredNetFrameworkVersion(const std::string& folder) {
    std::string path = WithSlash(folder) + "NetFrameCheck.db";
    std::unique_ptr<FILE, FileCloser> file(fopen(path.c_str(), "r"));
    if (!file) return {};
    // Lines are read in pieces of at most 1023 characters, as the original
    // reader did; a longer line is seen as several.
    char buf[1024];
    bool inSettings = false;
    bool first = true;
    while (fgets(buf, sizeof buf, file.get())) {
        std::string line(buf);
        if (first && line.compare(0, 3, "\xEF\xBB\xBF") == 0) line.erase(0, 3);  // UTF-8 byte-order mark
        first = false;
        // Text mode: a CR LF line end reads as LF.
        if (line.size() >= 2 && line[line.size() - 2] == '\r' && line.back() == '\n') line.erase(line.size() - 2, 1);
        if (line.size() < 3) continue;
        if (line.find("[Settings]") != std::string::npos) {
            inSettings = true;
            continue;
        }
        if (line.find("[Text]") != std::string::npos) break;
        if (!inSettings) continue;
        auto eq = line.find('=');
        if (eq == std::string::npos || eq == 0) continue;
        if (line.compare(0, eq, "NetFrameworkVersion") == 0) return line.substr(eq + 1);
    }
    return {};
}

void ParseVersionNumbers(const std::string& text, int out[4]) {
    for (int i = 0; i < 4; ++i) out[i] = 0;
    size_t start = 0;
    for (int i = 0; i < 4 && start <= text.size(); ++i) {
        size_t dot = text.find('.', start);
        out[i] = ParseInt32(text.substr(start, dot == std::string::npos ? std::string::npos : dot - start));
        if (dot == std::string::npos) break;
        start = dot + 1;
    }
}

bool WillShowNetFrameCheck(const std::string& folder) {
    std::string need = ReadRequiredNetFrameworkVersion(folder);
    if (need.empty()) return false;
    std::string local = GetNetFrameworkVersion();
    CV_LOG << " LocalNetFrame: " << local << ", NeedNetFrame: " << need;
    int have[4], want[4];
    ParseVersionNumbers(local, have);
    ParseVersionNumbers(need, want);
    for (int i = 0; i < 4; ++i)
        if (have[i] != want[i]) return have[i] < want[i];
    return false;
}

}  // namespace FuntionImpl
