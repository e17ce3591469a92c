// Drive functions of FuntionImpl: the storage bus of a mount point and the
// move of a path to the best drive.
#include <sys/stat.h>
#include <unistd.h>

#include <set>

#include "platform/os/disk.h"
#include "platform/os/storage_bus.h"
#include "util/drive_choice.h"
#include "util/function_impl.h"

namespace FuntionImpl {

std::vector<DriveFacts> ListDrives() {
    std::vector<DriveFacts> drives;
    std::set<std::string> seen;
    for (const auto& m : cvos::ListMounts()) {
        // Only the first mount-table entry of each mount point is kept; any later entry for the
        // same point is skipped.
        if (!seen.insert(m.mountPoint).second) continue;
        DriveFacts d;
        d.mountPoint = m.mountPoint;
        d.fixed = cvos::IsLocalFixedFileSystem(m) && !cvos::IsRemovableDevice(m);
        d.busType = cvos::StorageBusTypeOf(m);
        // A bind-mounted file (containers mount /etc/hosts so) cannot hold a folder.
        struct stat st{};
        bool isFolder = stat(m.mountPoint.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
        // A folder that is read-only, or that this process may not write to, is listed but marked
        // unusable.
        d.usable = isFolder && !m.readOnly && access(m.mountPoint.c_str(), W_OK) == 0;
        uint64_t total = 0;
        // A mount whose free space cannot be read stays in the list but is marked unusable, so
        // ChooseBestDrive never picks it.
        if (!cvos::FreeSpaceOf(m.mountPoint, d.freeBytes, total)) d.usable = false;
        drives.push_back(d);
    }
    return drives;
}

std::optional<std::string> ChooseBestDrive(const std::vector<DriveFacts>& drives) {
    const DriveFacts* best = nullptr;
    for (const auto& d : drives) {
        if (!d.fixed || !d.usable || d.busType == cvos::kBusUsb) continue;
        // The comparison is strictly greater, so a tie keeps the earlier drive: 50 GB on /a and
        // then 50 GB on /b picks /a.
        if (!best || d.freeBytes > best->freeBytes) best = &d;
    }
    if (!best) return std::nullopt;
    return best->mountPoint;
}

std::string ReplaceDriveRoot(const std::string& path, const std::string& mountOfPath, const std::string& newRoot) {
    // An empty mount, or one that is not a prefix of the path, leaves the path as it is.
    if (mountOfPath.empty() || path.compare(0, mountOfPath.size(), mountOfPath) != 0) return path;
    // "/home" is the root of "/home/u" but not of "/homework".
    if (mountOfPath.back() != '/' && path.size() > mountOfPath.size() && path[mountOfPath.size()] != '/') return path;
    std::string rest = path.substr(mountOfPath.size());
    while (!rest.empty() && rest.front() == '/') rest.erase(0, 1);
    std::string root = newRoot;
    // An empty new root becomes "/".
    if (root.empty() || root.back() != '/') root += '/';
    return root + rest;
}

int GetStorageBusType(const std::string& mountPoint) { return cvos::StorageBusTypeOfMountPoint(mountPoint); }

// Changes path in place and queries the mounts afresh on every call. The path is left alone when
// no drive qualifies or it already lies on the best drive.
void SelectBestDrive(std::string& path) {
    auto best = ChooseBestDrive(ListDrives());
    if (!best) return;
    std::string mount = cvos::MountPointOf(path);
    if (mount == *best) return;
    // If MountPointOf gives a mount that is not a root of the path, ReplaceDriveRoot returns the
    // path unchanged.
    path = ReplaceDriveRoot(path, mount, *best);
}

}  // namespace FuntionImpl
