/*
 * Checks the choice of install drive. ChooseBestDrive keeps drives that are fixed, usable and not
 * on bus 7, then takes the one with the most free space, with ties going to the earlier drive.
 * ReplaceDriveRoot moves a path from one mount point to another. SelectBestDrive combines both on
 * the real machine.
 */
#include <gtest/gtest.h>

#include "platform/os/disk.h"
#include "util/drive_choice.h"
#include "util/function_impl.h"

namespace {

using FuntionImpl::DriveFacts;

// Builds drive facts for the table. freeGiB << 30 turns GiB into bytes, so 50 becomes 53687091200.
DriveFacts Drive(const char* mount, uint64_t freeGiB, int bus = 11, bool fixed = true, bool usable = true) {
    DriveFacts d;
    d.mountPoint = mount;
    d.freeBytes = freeGiB << 30;
    d.busType = bus;
    d.fixed = fixed;
    d.usable = usable;
    return d;
}

TEST(BestDrive, FixedNonUsbDriveWithTheMostFreeSpace) {
    struct Case {
        const char* what;
        std::vector<DriveFacts> drives;
        const char* best;  // nullptr: none qualifies
    } cases[] = {
        {"most free wins", {Drive("/", 10), Drive("/data", 50), Drive("/home", 20)}, "/data"},
        {"a USB disk with the most room is ignored", {Drive("/", 10), Drive("/media/usb", 900, 7)}, "/"},
        {"removable media are not fixed", {Drive("/", 10), Drive("/media/sd", 60, 12, false)}, "/"},
        {"a drive the user cannot write to is skipped", {Drive("/", 10), Drive("/srv", 70, 11, true, false)}, "/"},
        {"a tie goes to the earlier drive", {Drive("/a", 30), Drive("/b", 30)}, "/a"},
        {"no drive qualifies", {Drive("/media/usb", 5, 7), Drive("/ro", 5, 11, true, false)}, nullptr},
        {"no drives at all", {}, nullptr},
    };
    for (const auto& c : cases) {
        auto best = FuntionImpl::ChooseBestDrive(c.drives);
        if (c.best) {
            ASSERT_TRUE(best.has_value()) << c.what;
            EXPECT_EQ(*best, c.best) << c.what;
        } else {
            EXPECT_FALSE(best.has_value()) << c.what;
        }
    }
}

// The mount point is replaced only when it ends at a path component, which is why "/homework" is
// not under "/home". When the mount is "/", the whole path is appended to the new root. A relative
// path is returned unchanged.
TEST(BestDrive, DriveRootOfThePathIsReplaced) {
    struct Case {
        const char* path;
        const char* mount;
        const char* root;
        const char* result;
    } cases[] = {
        {"/home/u/Lumora", "/home", "/data", "/data/u/Lumora"},
        {"/opt/Lumora", "/", "/data", "/data/opt/Lumora"},
        {"/data/Lumora", "/data", "/", "/Lumora"},
        {"/data/Lumora", "/data", "/data", "/data/Lumora"},
        {"/homework/x", "/home", "/data", "/homework/x"},  // not under that mount point
        {"relative/x", "/", "/data", "relative/x"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FuntionImpl::ReplaceDriveRoot(c.path, c.mount, c.root), c.result) << c.path;
}

// Runs on this machine's real drives. If none qualifies, the path stays the same. Otherwise it
// must now sit on the chosen mount and keep its tail.
TEST(BestDrive, ThisMachinesChoiceMovesThePathOntoIt) {
    auto best = FuntionImpl::ChooseBestDrive(FuntionImpl::ListDrives());
    std::string path = "/opt/CVDownloader/Lumora";
    std::string moved = path;
    FuntionImpl::SelectBestDrive(moved);
    if (!best) {
        EXPECT_EQ(moved, path);
    } else {
        EXPECT_EQ(cvos::MountPointOf(moved), *best) << moved;
        EXPECT_NE(moved.find("CVDownloader/Lumora"), std::string::npos) << moved;
    }
}

// A drive letter and a path that is not mounted both give bus type 0.
TEST(BestDrive, BusTypeOfSomethingThatIsNoMountPointIsZero) {
    EXPECT_EQ(FuntionImpl::GetStorageBusType("C"), 0);
    EXPECT_EQ(FuntionImpl::GetStorageBusType("/definitely/not/mounted"), 0);
}

}  // namespace
