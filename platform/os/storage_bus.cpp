/*
 * Classifies a mount's device by the /sys path that its /sys/dev/block/<major:minor> link points
 * to, searching that path for bus names in a fixed order. Also reads the removable flag of the
 * device, or of the disk above it.
 */
#include "storage_bus.h"

#include <climits>
#include <unistd.h>

#include <fstream>

namespace cvos {
namespace {

std::string SysLink(const MountInfo& mount) {
    std::string sys = "/sys/dev/block/" + mount.device;
    char link[PATH_MAX];
    ssize_t n = readlink(sys.c_str(), link, sizeof link - 1);
    // No link, as for a mount without a block device, or a failed read gives "", which
    // StorageBusFromSysPath maps to kBusUnknown.
    if (n <= 0) return {};
    return std::string(link, static_cast<size_t>(n));
}

bool Contains(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

int StorageBusFromSysPath(const std::string& p) {
    if (p.empty()) return kBusUnknown;
    // A USB bridge may carry an SCSI or ATA host below it: USB wins.
    if (Contains(p, "/usb")) return kBusUsb;
    if (Contains(p, "/nvme")) return kBusNvme;
    if (Contains(p, "/mmc")) return kBusSd;
    if (Contains(p, "/ata")) return kBusSata;
    // Checked last, so a path such as ".../ata1/host0/..." has already matched "/ata" and stays
    // SATA.
    if (Contains(p, "/virtio") || Contains(p, "/host")) return kBusScsi;
    return kBusUnknown;
}

int StorageBusTypeOf(const MountInfo& mount) { return StorageBusFromSysPath(SysLink(mount)); }

int StorageBusTypeOfMountPoint(const std::string& mountPoint) {
    if (mountPoint.empty() || mountPoint[0] != '/') return kBusUnknown;
    // Compares the text exactly with each listed mount point, and the first equal one decides.
    for (const auto& m : ListMounts())
        if (m.mountPoint == mountPoint) return StorageBusTypeOf(m);
    return kBusUnknown;
}

bool IsRemovableDevice(const MountInfo& mount) {
    std::string sys = "/sys/dev/block/" + mount.device;
    int r = 0;
    std::ifstream removable(sys + "/removable");
    if (removable >> r && r == 1) return true;
    // For a partition such as sdb1, the link's parent is the disk sdb, which carries the flag.
    std::ifstream parentRemovable(sys + "/../removable");
    return parentRemovable >> r && r == 1;
}

}  // namespace cvos
