// The debug settings file: an INI file "cv_downloader.cfg" beside the running
// executable, section [Settings]. Read afresh on every call; a key counts as
// on only when its integer value is exactly 1.
#include <strings.h>
#include <sys/stat.h>

#include <fstream>
#include <string>

#include "platform/os/special_folders.h"
#include "util/function_impl.h"

namespace FuntionImpl {
namespace {

std::string Trim(const std::string& s) {
    size_t b = s.find_first_not_of(" \t\r\n");
    if (b == std::string::npos) return {};
    size_t e = s.find_last_not_of(" \t\r\n");
    return s.substr(b, e - b + 1);
}

// GetPrivateProfileInt: the leading decimal digits of the value; 0 when there
// are none or the value is negative.
int ProfileInt(const std::string& value) {
    long long v = 0;
    size_t i = 0;
    while (i < value.size() && value[i] >= '0' && value[i] <= '9' && v < 100000000000LL) {
        v = v * 10 + (value[i] - '0');
        ++i;
    }
    return static_cast<int>(v > 0x7fffffff ? 0x7fffffff : v);
}

}  // namespace

std::string DebugSettingsPath() {
    std::string exe = cvos::ExecutablePath();
    // The original module-path buffer holds 256 characters: a longer path is
    // cut off and the file is looked for in the wrong place.
    if (exe.size() > 255) exe.resize(255);
    auto slash = exe.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : exe.substr(0, slash + 1);
    return folder + "cv_downloader.cfg";
}

bool ReadDebugSetting(const std::string& path, const std::string& key) {
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    bool inSettings = false;
    int value = 0;
    bool found = false;
    while (std::getline(in, line)) {
        std::string t = Trim(line);
        if (t.empty() || t[0] == ';' || t[0] == '#') continue;
        if (t[0] == '[') {
            // A header without its closing bracket is no section header.
            auto close = t.find(']');
            inSettings = close != std::string::npos &&
                         strcasecmp(Trim(t.substr(1, close - 1)).c_str(), "Settings") == 0;
            continue;
        }
        if (!inSettings || found) continue;
        auto eq = t.find('=');
        if (eq == std::string::npos) continue;
        if (strcasecmp(Trim(t.substr(0, eq)).c_str(), key.c_str()) != 0) continue;
        value = ProfileInt(Trim(t.substr(eq + 1)));
        found = true;  // the first occurrence in the section counts
    }
    return found && value == 1;
}

bool IsTestEnv() { return ReadDebugSetting(DebugSettingsPath(), "TestEnv"); }
bool IsReplacePackage() { return ReadDebugSetting(DebugSettingsPath(), "ReplacePackage"); }
bool IsAutoRun() { return ReadDebugSetting(DebugSettingsPath(), "AutoRun"); }
bool IsFullLog() { return ReadDebugSetting(DebugSettingsPath(), "FullLog"); }
bool IsNoGA4() { return ReadDebugSetting(DebugSettingsPath(), "NoGA4"); }
bool IsNoBigData() { return ReadDebugSetting(DebugSettingsPath(), "NoBigData"); }
bool IsCrashTest() { return ReadDebugSetting(DebugSettingsPath(), "CrashTest"); }
bool IsGATestAccount() { return ReadDebugSetting(DebugSettingsPath(), "GATestAccount"); }

}  // namespace FuntionImpl
