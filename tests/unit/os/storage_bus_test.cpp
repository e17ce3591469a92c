/*
 * Checks how sysfs device locations are classed into integer storage bus codes, and that anything
 * without a backing device gives code 0.
 */
#include <gtest/gtest.h>

#include "platform/os/storage_bus.h"

namespace {

TEST(StorageBus, DeviceLocationsMapToBusTypes) {
    struct Case {
        const char* sysPath;
        int bus;
    } cases[] = {
        {"../../devices/pci0000:00/0000:00:14.0/usb2/2-1/2-1:1.0/host6/target6:0:0/6:0:0:0/block/sdb/sdb1", 7},
        {"../../devices/pci0000:00/0000:00:1d.0/0000:3d:00.0/nvme/nvme0/nvme0n1/nvme0n1p2", 17},
        {"../../devices/pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda/sda1", 11},
        {"../../devices/platform/soc/mmc0/mmc0:0001/block/mmcblk0/mmcblk0p1", 12},
        {"../../devices/pci0000:00/0000:00:04.0/virtio1/block/vda/vda1", 1},
        {"../../devices/virtual/block/loop0", 0},
        {"", 0},
    };
    // The paths differ in the controller parts of their chains (usb, nvme, ata, mmc, virtio), and
    // each maps to its own code. A loop device and the empty path both give 0.
    for (const auto& c : cases) EXPECT_EQ(cvos::StorageBusFromSysPath(c.sysPath), c.bus) << c.sysPath;
}

TEST(StorageBus, WhatIsNotAMountPointHasNoBus) {
    EXPECT_EQ(cvos::StorageBusTypeOfMountPoint(""), 0);
    EXPECT_EQ(cvos::StorageBusTypeOfMountPoint("C"), 0);
    EXPECT_EQ(cvos::StorageBusTypeOfMountPoint("/no/such/mount/point"), 0);
    EXPECT_EQ(cvos::StorageBusTypeOfMountPoint("/proc"), 0) << "a virtual file system has no device";
}

}  // namespace
