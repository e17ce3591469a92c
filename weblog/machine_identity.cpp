/*
 * Derives machine and session identifiers from files under /dev, /etc, /proc and /sys.
 * VolumeIdentity takes the UUID of the root file system, or /etc/machine-id when none matches.
 * That identity feeds both MachineUid, as an MD5 hex digest, and VolumeSerialHex, as a short
 * uppercase serial. ClientId joins that serial with the MAC that MacFromRouteTable finds through
 * the default route or the physical interfaces. The session GUID is made once per process and kept
 * under a mutex, while the OS label and the local timestamp stand alone.
 */
#include "machine_identity.h"

#include <dirent.h>
#include <openssl/evp.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/utsname.h>

#include <cctype>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <memory>
#include <mutex>
#include <random>
#include <sstream>

namespace weblog {
namespace {

std::string ReadFirstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    if (!in || !std::getline(in, line)) return {};
    while (!line.empty() && std::isspace(static_cast<unsigned char>(line.back()))) line.pop_back();
    return line;
}

// The UUID of the file system that holds "/", found among /dev/disk/by-uuid.
std::string RootFileSystemUuid() {
    struct stat root{};
    if (stat("/", &root) != 0) return {};
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir("/dev/disk/by-uuid"), &closedir);
    if (!dir) return {};
    // Entries are symlinks to block devices, and stat follows them. The entry whose device number
    // equals the device holding '/' is the root file system. The first match wins, and no match
    // gives an empty string.
    while (dirent* e = readdir(dir.get())) {
        std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        struct stat dev{};
        if (stat(("/dev/disk/by-uuid/" + name).c_str(), &dev) != 0) continue;
        if (S_ISBLK(dev.st_mode) && dev.st_rdev == root.st_dev) return name;
    }
    return {};
}

std::string VolumeIdentity() {
    std::string id = RootFileSystemUuid();
    if (id.empty()) id = ReadFirstLine("/etc/machine-id");
    return id;
}

// Keeps only hex digits, uppercased, so '1a2b-3c' becomes '1A2B3C'; separators and every other
// character are dropped.
std::string UpperHex(const std::string& s) {
    std::string out;
    for (char c : s) {
        if (std::isxdigit(static_cast<unsigned char>(c))) out += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    }
    return out;
}

std::mutex g_sessionLock;  // guards g_sessionId
std::string g_sessionId;

}  // namespace

std::string Md5Hex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // Empty on a digest failure; otherwise two lowercase hex characters per digest byte, 32 for
    // MD5.
    if (EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

std::string NewSessionGuid() {
    unsigned char b[16];
    std::ifstream in("/dev/urandom", std::ios::binary);
    // A short read of /dev/urandom falls back to std::random_device, keeping the low byte of each
    // value. If that throws, the GUID is empty.
    if (!in.read(reinterpret_cast<char*>(b), sizeof b)) {
        try {
            std::random_device rd;
            for (auto& x : b) x = static_cast<unsigned char>(rd());
        } catch (...) {
            return {};
        }
    }
    b[6] = static_cast<unsigned char>((b[6] & 0x0f) | 0x40);  // version 4
    b[8] = static_cast<unsigned char>((b[8] & 0x3f) | 0x80);  // variant
    // Bytes 0-3 form data1, and bytes 4-5 and 6-7 form data2 and data3, in big-endian order. The
    // fields print back to back with no dashes or braces: 8 + 4 + 4 + 16 = 32 characters.
    unsigned long data1 = (static_cast<unsigned long>(b[0]) << 24) | (b[1] << 16) | (b[2] << 8) | b[3];
    unsigned data2 = (b[4] << 8) | b[5];
    unsigned data3 = (b[6] << 8) | b[7];
    char buf[40];
    std::snprintf(buf, sizeof buf, "%08lX%04X%04x%02X%02X%02X%02X%02X%02X%02X%02X", data1, data2, data3, b[8], b[9],
                  b[10], b[11], b[12], b[13], b[14], b[15]);
    return buf;
}

std::string SessionId() {
    std::lock_guard<std::mutex> g(g_sessionLock);
    // The GUID is made on the first call and reused for the life of the process. An empty result
    // is not kept, so a later call tries again.
    if (g_sessionId.empty()) g_sessionId = NewSessionGuid();
    return g_sessionId;
}

std::string MachineUid() {
    std::string id = VolumeIdentity();
    if (id.empty()) return {};
    // The GUID path's text between the braces: on Linux the identity itself.
    return Md5Hex(id);
}

std::string SerialFromVolumeId(const std::string& volumeId) {
    std::string hex = UpperHex(volumeId);
    // Keeps the first eight hex digits, then drops leading zeros: '0012ab34-5678' gives
    // '0012AB34', then '12AB34'. All zeros give '0', and input with no hex digit gives an empty
    // string.
    if (hex.size() > 8) hex.resize(8);
    size_t nz = hex.find_first_not_of('0');
    return nz == std::string::npos ? (hex.empty() ? std::string() : std::string("0")) : hex.substr(nz);
}

std::string VolumeSerialHex() { return SerialFromVolumeId(VolumeIdentity()); }

std::string MacFromRouteTable(const std::string& procNetRoute, const std::string& sysClassNet) {
    auto macOf = [&](const std::string& iface) {
        std::string text = ReadFirstLine(sysClassNet + "/" + iface + "/address");
        std::string hex = UpperHex(text);
        // The text must reduce to exactly 12 hex digits, so 'aa:bb:cc:dd:ee:ff' becomes
        // 'AABBCCDDEEFF'; an all-zero address counts as none.
        if (hex.size() != 12 || hex == "000000000000") return std::string();
        return hex;
    };
    std::istringstream routes(procNetRoute);
    std::string line;
    std::getline(routes, line);  // header
    // Each route row starts with the interface name and the destination. Destination 00000000
    // marks a default route, and the first such interface with a usable MAC is chosen.
    while (std::getline(routes, line)) {
        std::istringstream f(line);
        std::string iface, dest;
        if (f >> iface >> dest && dest == "00000000") {
            std::string mac = macOf(iface);
            if (!mac.empty()) return mac;
        }
    }
    // No default route: the first physical Ethernet or wireless interface.
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(sysClassNet.c_str()), &closedir);
    if (!dir) return {};
    std::string best;
    while (dirent* e = readdir(dir.get())) {
        std::string name = e->d_name;
        if (name.empty() || name[0] == '.' || name == "lo") continue;
        struct stat st{};
        if (stat((sysClassNet + "/" + name + "/device").c_str(), &st) != 0) continue;  // virtual
        if (ReadFirstLine(sysClassNet + "/" + name + "/type") != "1") continue;          // not Ethernet/Wi-Fi
        std::string mac = macOf(name);
        // Takes the smallest qualifying name rather than the first in directory order, so the
        // result does not depend on readdir order. Its MAC is read again for the return.
        if (!mac.empty() && (best.empty() || name < best)) best = name;
    }
    return best.empty() ? std::string() : macOf(best);
}

std::string BestInterfaceMac() {
    // If the route table cannot be read, the text is empty and only the interface scan applies.
    std::ifstream in("/proc/net/route");
    std::stringstream ss;
    ss << in.rdbuf();
    return MacFromRouteTable(ss.str(), "/sys/class/net");
}

// Either part may be empty: '12AB34' and 'AABBCCDDEEFF' give '12AB34AABBCCDDEEFF', or just the
// serial when no MAC is found.
std::string ClientId() { return VolumeSerialHex() + BestInterfaceMac(); }

std::string CollectorOsLabel() {
    std::ifstream in("/etc/os-release");
    std::string line, name;
    while (std::getline(in, line)) {
        if (line.rfind("PRETTY_NAME=", 0) == 0) {
            name = line.substr(12);
            // Drops a leading quote together with the last character, so PRETTY_NAME="Some Linux
            // 1" gives Some Linux 1.
            if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'')) name = name.substr(1, name.size() - 2);
            break;
        }
    }
    if (name.empty()) return "unknown OperatingSystem.";
    struct utsname u{};
    // Only the listed machine names count as 64-bit; any other name, or a failed uname, gives the
    // x32 label.
    bool is64 = uname(&u) == 0 && (std::string(u.machine) == "x86_64" || std::string(u.machine) == "aarch64" ||
                                   std::string(u.machine) == "ppc64le" || std::string(u.machine) == "s390x" ||
                                   std::string(u.machine) == "riscv64");
    return name + (is64 ? " x64" : " x32");
}

int64_t LocalTimestampMs() {
    struct timeval tv{};
    gettimeofday(&tv, nullptr);
    std::time_t secs = tv.tv_sec;
    std::tm local{};
    localtime_r(&secs, &local);
    // The local wall-clock fields are read back as standard time. Outside daylight saving this
    // equals the usual epoch seconds; during it the result is one hour later. Milliseconds come
    // from tv_usec.
    local.tm_isdst = 0;
    std::time_t asIfStandard = std::mktime(&local);
    return static_cast<int64_t>(asIfStandard) * 1000 + tv.tv_usec / 1000;
}

}  // namespace weblog
