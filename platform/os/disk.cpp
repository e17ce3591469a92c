/*
 * Answers drive questions on Linux from kernel text files. ListMounts parses /proc/self/mountinfo
 * into MountInfo records on every call, and MountPointOf and BestMountPoint work from that list.
 * Paths that may not exist yet are first walked up to an existing ancestor by ExistingParent.
 * BestMountPoint chains its filters: writable, a local file system type, not USB or removable, a
 * directory the caller may write, then the most bytes free.
 */
#include "disk.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <fstream>
#include <set>
#include <sstream>

namespace cvos {
namespace {

// Example "a\040b": at the backslash v becomes 0, then 4, then 32; one byte of value 32 is pushed
// and i skips the three digits. A backslash not followed by three octal digits is copied
// unchanged.
std::string Unescape(const std::string& s) {
    // mountinfo escapes blanks and the like as \040 (three octal digits).
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '\\' && i + 3 < s.size()) {
            bool ok = true;
            int v = 0;
            for (size_t k = 1; k <= 3; ++k) {
                char c = s[i + k];
                if (c < '0' || c > '7') { ok = false; break; }
                v = v * 8 + (c - '0');
            }
            if (ok) {
                out.push_back(static_cast<char>(v));
                i += 3;
                continue;
            }
        }
        out.push_back(s[i]);
    }
    return out;
}

// Drops the last component until access finds something: "/a/b/c" with only "/a" present tries
// "/a/b/c", then "/a/b", and returns "/a". A missing path with no slash left, or one that empties
// out, gives "/".
std::string ExistingParent(std::string path) {
    while (!path.empty() && access(path.c_str(), F_OK) != 0) {
        auto slash = path.rfind('/');
        if (slash == std::string::npos) return "/";
        path = slash == 0 ? "/" : path.substr(0, slash);
    }
    return path.empty() ? "/" : path;
}

}  // namespace

std::vector<MountInfo> ListMounts() {
    std::vector<MountInfo> mounts;
    std::ifstream in("/proc/self/mountinfo");
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream ss(line);
        std::string id, parent, dev, root, mp, opts;
        // Fields in order: mount id, parent id, major:minor, root, mount point, options; a line
        // with fewer is skipped. Optional fields follow up to "-", after which comes the file
        // system type.
        if (!(ss >> id >> parent >> dev >> root >> mp >> opts)) continue;
        std::string tok;
        while (ss >> tok && tok != "-") {}
        std::string fstype;
        ss >> fstype;
        MountInfo m;
        m.mountPoint = Unescape(mp);
        m.fsType = fstype;
        m.device = dev;
        // Read-only only when the options begin with the exact flag "ro": "ro,nosuid" and "ro"
        // qualify, "rw,noatime" does not.
        m.readOnly = opts.rfind("ro", 0) == 0 && (opts.size() == 2 || opts[2] == ',');
        mounts.push_back(m);
    }
    return mounts;
}

std::string MountPointOf(const std::string& path) {
    std::string p = ExistingParent(path);
    char resolved[PATH_MAX];
    if (realpath(p.c_str(), resolved)) p = resolved;
    std::string best = "/";
    for (const auto& m : ListMounts()) {
        const std::string& mp = m.mountPoint;
        // A component-wise prefix test: "/home" holds "/home/u" but not "/homework". With >=, a
        // longer mount point beats a shorter one, and a later entry for the same mount point
        // replaces an earlier one.
        bool prefix = mp == "/" || p == mp || (p.size() > mp.size() && p.compare(0, mp.size(), mp) == 0 && p[mp.size()] == '/');
        if (prefix && mp.size() >= best.size()) best = mp;
    }
    return best;
}

bool FreeSpaceOf(const std::string& path, uint64_t& available, uint64_t& total) {
    struct statvfs st{};
    if (statvfs(ExistingParent(path).c_str(), &st) != 0) return false;
    // f_bavail counts blocks free to unprivileged callers; 1000 such blocks with f_frsize 4096
    // give 4096000 bytes.
    available = static_cast<uint64_t>(st.f_bavail) * st.f_frsize;
    total = static_cast<uint64_t>(st.f_blocks) * st.f_frsize;
    return true;
}

bool IsUsbOrRemovable(const MountInfo& mount) {
    char link[PATH_MAX];
    std::string sys = "/sys/dev/block/" + mount.device;
    ssize_t n = readlink(sys.c_str(), link, sizeof link - 1);
    if (n <= 0) return false;
    std::string target(link, static_cast<size_t>(n));
    if (target.find("/usb") != std::string::npos) return true;
    std::ifstream removable(sys + "/removable");
    int r = 0;
    if (removable >> r && r == 1) return true;
    // A partition: the flag lives on the whole disk one level up.
    std::ifstream parentRemovable(sys + "/../removable");
    return parentRemovable >> r && r == 1;
}

bool IsLocalFixedFileSystem(const MountInfo& mount) {
    static const std::set<std::string> local = {"ext2", "ext3", "ext4", "xfs", "btrfs", "f2fs", "zfs",
                                                "jfs", "reiserfs", "overlay", "vfat", "exfat", "ntfs", "ntfs3"};
    return local.count(mount.fsType) != 0;
}

std::optional<std::string> BestMountPoint() {
    std::optional<std::string> best;
    uint64_t bestFree = 0;
    std::set<std::string> seen;
    for (const auto& m : ListMounts()) {
        if (m.readOnly || !IsLocalFixedFileSystem(m) || IsUsbOrRemovable(m)) continue;
        if (!seen.insert(m.mountPoint).second) continue;
        // A bind-mounted file (containers mount /etc/hosts so) cannot hold a folder.
        struct stat st{};
        if (stat(m.mountPoint.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        if (access(m.mountPoint.c_str(), W_OK) != 0) continue;
        uint64_t avail = 0, total = 0;
        if (!FreeSpaceOf(m.mountPoint, avail, total)) continue;
        // Strict > keeps the earlier mount on equal free space; the first mount that passes every
        // filter always sets best.
        if (!best || avail > bestFree) {
            best = m.mountPoint;
            bestFree = avail;
        }
    }
    return best;
}

}  // namespace cvos
