// OS facts of FuntionImpl: version name and number, Windows 11, 64-bit system,
// screen scale. Each asks the platform layer (a fake in tests).
#include "platform/os/os_facts.h"
#include "platform/os/registry.h"
#include "platform/os/screen.h"
#include "util/function_impl.h"

namespace FuntionImpl {
namespace {

// The build number under the Windows NT "CurrentVersion" key of the machine
// hive (the 32-bit view first); "" when neither key holds one.
std::string CurrentBuildText() {
    static const char* const keys[] = {"SOFTWARE\\WOW6432Node\\Microsoft\\Windows NT\\CurrentVersion",
                                       "SOFTWARE\\Microsoft\\Windows NT\\CurrentVersion"};
    for (const char* key : keys) {
        if (!cvos::RegistryKeyExists(cvos::RegistryHive::LocalMachine, key)) continue;
        // Only the first key that opens is read, and only string values count.
        std::string text;
        if (cvos::RegistryReadString(cvos::RegistryHive::LocalMachine, key, "CurrentBuild", text)) return text;
        if (cvos::RegistryReadString(cvos::RegistryHive::LocalMachine, key, "CurrentBuildNumber", text)) return text;
        return {};
    }
    return {};
}

}  // namespace

bool IsWindows11() {
    std::string build = CurrentBuildText();
    if (build.empty()) return false;
    return ParseInt32(build) > 21999;
}

bool IsWow64() { return cvos::GetOsFacts().Is64BitSystem(); }

std::string GetOsVersionName(float& version) {
    const cvos::OsFacts& facts = cvos::GetOsFacts();
    if (IsWindows11()) {
        version = 11;
        return "Windows 11";
    }
    cvos::NtVersionNumbers nt = facts.NtVersion();
    if (nt.available) {
        if (nt.major == 6 && nt.minor == 3) {
            version = 8.1f;
            return "Windows 8.1";
        }
        if (nt.major == 10 && nt.minor == 0) {
            version = 10;
            return facts.CurrentSystemName();
        }
    }
    cvos::SystemVersionInfo info = facts.SystemVersion();
    if (!info.available) return {};
    const uint32_t major = info.major, minor = info.minor;
    if (major < 4 || major > 6) return "Error";  // the version is left as it was
    struct Row {
        uint32_t major, minor;
        float version;
    };
    static const Row rows[] = {{4, 0, 0}, {4, 10, 1}, {4, 90, 2}, {5, 0, 3}, {5, 1, 4},
                               {5, 2, 5}, {6, 0, 6},  {6, 1, 7},  {6, 2, 8}};
    for (const Row& r : rows) {
        if (r.major != major || r.minor != minor) continue;
        version = r.version;
        switch (major * 100 + minor) {
            case 400: return info.ntPlatform ? "Windows NT 4.0" : "Windows 95";
            case 410: return "Windows 98";
            case 490: return "Microsoft Windows Me";
            case 500: return "Windows 2000";
            case 501: return "Windows XP";
            case 502:
                if (info.workstation && info.amd64) return "Windows XP Professional x64 Edition";
                return info.serverR2 ? "Windows Server 2003 R2" : "Windows Server 2003";
            case 600: return info.workstation ? "Windows Vista" : "Windows Server 2008";
            case 601: return info.workstation ? "Windows 7" : "Windows Server 2008 R2";
            case 602: return info.workstation ? "Windows 8" : "Windows Server 2012";
        }
    }
    return {};  // another minor number of majors 4 to 6: nothing is set
}

double GetScreenScale(int& width, int& height) {
    cvos::ScreenInfo screen = cvos::QueryScreen();
    // Without a display the size is unknown (0 x 0) and nothing is scaled.
    width = screen.available ? screen.width : 0;
    height = screen.available ? screen.height : 0;
    return screen.scale;
}

}  // namespace FuntionImpl
