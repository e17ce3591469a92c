// The choice behind SelectBestDrive, kept apart from the system queries so
// that the rule can be checked against any set of drives.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace FuntionImpl {

struct DriveFacts {
    std::string mountPoint;
    bool fixed = false;      // a local, non-removable file system
    int busType = 0;         // STORAGE_BUS_TYPE; 7 = USB
    bool usable = false;     // the user may create a folder there
    uint64_t freeBytes = 0;  // space available to the user
};

// The drives of this machine in mount-table order, one entry per mount point.
std::vector<DriveFacts> ListDrives();
// The fixed, usable, non-USB drive with the most free space; the earlier one
// wins a tie. Nothing when none qualifies.
std::optional<std::string> ChooseBestDrive(const std::vector<DriveFacts>& drives);
// The path with its drive root (the mount point holding it, mountOfPath)
// replaced by newRoot: ("/home/u/x", "/home", "/data") -> "/data/u/x".
std::string ReplaceDriveRoot(const std::string& path, const std::string& mountOfPath, const std::string& newRoot);

}  // namespace FuntionImpl
