// The bus a mount point's device hangs on, standing in for
// IOCTL_STORAGE_QUERY_PROPERTY: read from the device's place under /sys.
// Values are those of STORAGE_BUS_TYPE, of which the callers care about 7.
#pragma once

#include <string>

#include "disk.h"

namespace cvos {

enum StorageBus {
    kBusUnknown = 0,
    kBusScsi = 1,
    kBusUsb = 7,
    kBusSata = 11,
    kBusSd = 12,
    kBusNvme = 17,
};

// The bus of a device given by its /sys path (the target of
// /sys/dev/block/<major:minor>), e.g. ".../usb2/2-1/.../block/sdb/sdb1" -> 7.
int StorageBusFromSysPath(const std::string& sysPath);
// The bus of the mount's device; 0 when it has no block device (tmpfs,
// overlay, network) or cannot be classified.
int StorageBusTypeOf(const MountInfo& mount);
// The bus of the mount point's device; 0 when the text is not a mount point.
int StorageBusTypeOfMountPoint(const std::string& mountPoint);
// True when the device (or the disk holding the partition) is removable.
bool IsRemovableDevice(const MountInfo& mount);

}  // namespace cvos
