/*
 * Forwards each disk question to the system's cvos calls, so a test subclass can override any of
 * them alone.
 */
#include "ui/main_window/disk_facts.h"

#include "platform/os/disk.h"

std::string DiskFacts::MountPointOf(const std::string& path) { return cvos::MountPointOf(path); }

bool DiskFacts::FreeSpaceOf(const std::string& path, uint64_t& free) {
    // The system call also reports the total size, which these checks never read, so it goes into
    // a local and is dropped.
    uint64_t total = 0;
    return cvos::FreeSpaceOf(path, free, total);
}

std::optional<std::string> DiskFacts::BestMountPoint() { return cvos::BestMountPoint(); }
