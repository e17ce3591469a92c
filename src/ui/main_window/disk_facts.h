// The disk facts the pre-install checks ask: which mount point holds a path,
// how much room it has, and which mount point is the best place for a
// product. The program uses the system's answers; tests give their own for
// disks this machine does not have.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

class DiskFacts {
public:
    virtual ~DiskFacts() = default;
    // The mount point holding the path (the "drive" of the path).
    virtual std::string MountPointOf(const std::string& path);
    // Bytes available to the user on the file system of the path.
    virtual bool FreeSpaceOf(const std::string& path, uint64_t& free);
    // The local, fixed, non-USB mount point with the most free space.
    virtual std::optional<std::string> BestMountPoint();
};
