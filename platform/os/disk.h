// Drives on Linux: a path's "drive" is the mount point that holds it. Free
// space from statvfs; USB and removable devices from /sys.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace cvos {

struct MountInfo {
    std::string mountPoint;
    std::string fsType;
    std::string device;     // major:minor
    bool readOnly = false;
};

std::vector<MountInfo> ListMounts();
// The mount point holding the path (the longest mount point that prefixes it);
// the path need not exist (its nearest existing parent is used). "/" at worst.
std::string MountPointOf(const std::string& path);
// Bytes available to the caller on the file system of the path (its nearest
// existing parent); false when it cannot be read.
bool FreeSpaceOf(const std::string& path, uint64_t& available, uint64_t& total);
// True when the device behind the mount is on a USB bus or removable.
bool IsUsbOrRemovable(const MountInfo& mount);
// A local file system (not virtual, not network).
bool IsLocalFixedFileSystem(const MountInfo& mount);
// The local, fixed, non-USB, writable mount point with the most free space;
// the earlier one in the mount table wins a tie. Nothing when none qualifies.
std::optional<std::string> BestMountPoint();

}  // namespace cvos
