// Facts about the operating system that the utilities ask for: its version
// numbers, its name and whether it is 64-bit. The Linux answer reports a
// current system (version 10.0, the name from /etc/os-release); tests replace
// it with a fake to reach the branches of older or 32-bit systems.
#pragma once

#include <cstdint>
#include <string>

namespace cvos {

// What RtlGetNtVersionNumbers reports.
struct NtVersionNumbers {
    bool available = false;
    uint32_t major = 0;
    uint32_t minor = 0;
};

// What GetSystemInfo and GetVersionExW report.
struct SystemVersionInfo {
    bool available = false;   // GetVersionExW succeeded
    uint32_t major = 0;
    uint32_t minor = 0;
    bool ntPlatform = true;   // VER_PLATFORM_WIN32_NT (false: the 9x platform)
    bool workstation = true;  // wProductType == VER_NT_WORKSTATION
    bool amd64 = false;       // PROCESSOR_ARCHITECTURE_AMD64
    bool serverR2 = false;    // GetSystemMetrics(SM_SERVERR2) != 0
};

class OsFacts {
public:
    virtual ~OsFacts() = default;
    virtual NtVersionNumbers NtVersion() const = 0;
    virtual SystemVersionInfo SystemVersion() const = 0;
    // The name reported for a current system (version 10).
    virtual std::string CurrentSystemName() const = 0;
    // True when the operating system is 64-bit.
    virtual bool Is64BitSystem() const = 0;
};

// The facts in use: the Linux ones unless a test installed others.
const OsFacts& GetOsFacts();
// Installs facts for tests (not owned); nullptr restores the Linux facts.
void SetOsFactsForTesting(const OsFacts* facts);

// The Linux facts' parts, for tests of the stand-in itself.
// PRETTY_NAME of an os-release text ("" when absent); quotes removed.
std::string OsReleasePrettyName(const std::string& osReleaseText);
// True for the machine names of 64-bit kernels (x86_64, aarch64, ...).
bool IsMachine64Bit(const std::string& machine);

}  // namespace cvos
