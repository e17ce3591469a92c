/*
 * Supplies OsFacts through GetOsFacts: the fixed LinuxOsFacts instance, unless a test has stored a
 * pointer of its own in g_testFacts. The Linux answers pin the version at 10.0, take the name from
 * os-release text and take the bitness from the uname machine string.
 */
#include "os_facts.h"

#include <sys/utsname.h>

#include <atomic>
#include <sstream>

#include "resource_archive.h"

namespace cvos {
namespace {

class LinuxOsFacts : public OsFacts {
public:
    // A Linux system counts as current: version 10.0, so that the branches
    // for Windows 7 and 8 stay off.
    NtVersionNumbers NtVersion() const override { return {true, 10, 0}; }
    SystemVersionInfo SystemVersion() const override {
        SystemVersionInfo info;
        info.available = true;
        info.major = 10;
        info.minor = 0;
        info.amd64 = Is64BitSystem();
        return info;
    }
    std::string CurrentSystemName() const override {
        std::string text;
        // /etc/os-release is tried before /usr/lib/os-release; both missing, or an empty
        // PRETTY_NAME, yields "Linux".
        if (!ReadWholeFile("/etc/os-release", text) && !ReadWholeFile("/usr/lib/os-release", text)) return "Linux";
        std::string name = OsReleasePrettyName(text);
        return name.empty() ? "Linux" : name;
    }
    bool Is64BitSystem() const override {
        utsname u{};
        if (uname(&u) != 0) return false;
        return IsMachine64Bit(u.machine);
    }
};

const LinuxOsFacts g_linuxFacts;
std::atomic<const OsFacts*> g_testFacts{nullptr};

}  // namespace

const OsFacts& GetOsFacts() {
    const OsFacts* f = g_testFacts.load();
    return f ? *f : g_linuxFacts;
}

void SetOsFactsForTesting(const OsFacts* facts) { g_testFacts.store(facts); }

std::string OsReleasePrettyName(const std::string& osReleaseText) {
    std::istringstream in(osReleaseText);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) != 0) continue;
        // 12 is the length of "PRETTY_NAME=", and only the first such line counts. A trailing '\r'
        // from CRLF text is dropped before the quotes, which go only when both ends carry the same
        // one: "My OS 1" in double quotes gives My OS 1.
        std::string v = line.substr(12);
        if (!v.empty() && v.back() == '\r') v.pop_back();
        if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front())
            v = v.substr(1, v.size() - 2);
        return v;
    }
    return {};
}

bool IsMachine64Bit(const std::string& machine) {
    static const char* const k64[] = {"x86_64", "aarch64", "arm64", "ppc64", "ppc64le", "s390x",
                                       "riscv64", "mips64", "loongarch64", "sparc64", "alpha", "ia64"};
    for (const char* m : k64)
        if (machine == m) return true;
    return false;
}

}  // namespace cvos
