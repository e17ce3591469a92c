// The per-user folders of the record, computed on the Linux stand-ins inside
// a private HOME.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>

#include "config/configure.h"
#include "platform/os/disk.h"
#include "private_home.h"

namespace {

// True only when the path exists and is a directory; a failing stat counts as false.
bool IsDir(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The inner layout has no name attribute, yet the tests below rely on its Download_url label being
// read.
std::string Product(const std::string& url) {
    return "<VerticalLayout><VerticalLayout>"
           "<Label name=\"Download_url\" text=\"" + url + "\"/>"
           "<Label name=\"Software_name\" text=\"Lumora\"/>"
           "</VerticalLayout></VerticalLayout>";
}

TEST(ConfigureFolders, AppFolderOfAWindowsPackageIsUnderTheLocalDataFolder) {
    cvtest::PrivateHome home;
    CConfigure c;
    c.loadConfigureFromText(Product("https://h/dl/LumoraPixelle_setup.exe"), "");
    std::string logs = c.getLogFolder();
    EXPECT_EQ(logs, home.Home() + "/.local/share/CVDownloader/logs/LumoraPixelle_setup/");
    EXPECT_TRUE(IsDir(logs)) << "created on demand";
    EXPECT_EQ(c.getAppFolder("packages"), home.Home() + "/.local/share/CVDownloader/packages/LumoraPixelle_setup/");
}

// For an .apk the same folder layout lies under HOME/Desktop instead.
TEST(ConfigureFolders, AppFolderOfAnotherPackageIsOnTheDesktop) {
    cvtest::PrivateHome home;
    CConfigure c;
    c.loadConfigureFromText(Product("https://h/dl/lumora.apk"), "");
    EXPECT_EQ(c.getLogFolder(), home.Home() + "/Desktop/CVDownloader/logs/lumora/");
    EXPECT_TRUE(IsDir(c.getLogFolder()));
}

// A set XDG_DATA_HOME takes the place of HOME/.local/share.
TEST(ConfigureFolders, XdgDataHomeIsHonoured) {
    cvtest::PrivateHome home;
    std::string data = home.Home() + "/data";
    setenv("XDG_DATA_HOME", data.c_str(), 1);
    CConfigure c;
    c.loadConfigureFromText(Product("https://h/dl/x.exe"), "");
    EXPECT_EQ(c.getLogFolder(), data + "/CVDownloader/logs/x/");
}

// The path is built from HOME alone, so a folder that cannot be created changes nothing in the
// returned string.
TEST(ConfigureFolders, FolderThatCannotBeCreatedIsReturnedAllTheSame) {
    cvtest::PrivateHome home;
    // HOME is a file: nothing can be created below it.
    std::string file = home.Temp() + "/plainfile";
    FILE* f = fopen(file.c_str(), "w");
    ASSERT_NE(f, nullptr);
    fclose(f);
    setenv("HOME", file.c_str(), 1);
    CConfigure c;
    c.loadConfigureFromText(Product("https://h/dl/x.exe"), "");
    std::string logs = c.getLogFolder();
    EXPECT_EQ(logs, file + "/.local/share/CVDownloader/logs/x/");
    EXPECT_FALSE(IsDir(logs));
}

TEST(ConfigureLogFile, NameHasTheStemAnd13DigitsOfLocalTime) {
    cvtest::PrivateHome home;
    CConfigure c;
    c.loadConfigureFromText(Product("https://h/dl/LumoraPixelle_setup.exe"), "");
    time_t before = time(nullptr);
    std::string path = c.getLogFilePath();
    time_t after = time(nullptr);
    const std::string folder = c.getLogFolder(), prefix = folder + "LumoraPixelle_setup_";
    // The expected length is the prefix plus 4+2+2+2+2 digits of date and time, one digit for the
    // tens of seconds, and ".log".
    ASSERT_EQ(path.size(), prefix.size() + 13 + 4) << path;
    ASSERT_EQ(path.compare(0, prefix.size(), prefix), 0) << path;
    ASSERT_EQ(path.substr(path.size() - 4), ".log") << path;
    const std::string digits = path.substr(prefix.size(), 13);
    ASSERT_EQ(digits.find_first_not_of("0123456789"), std::string::npos) << path;
    // The 13 digits are the local time down to the tens of seconds.
    auto stamp = [](time_t t) {
        struct tm lt{};
        localtime_r(&t, &lt);
        char buf[96];
        // tm_sec / 10 keeps only the tens digit, so second 37 gives "3".
        std::snprintf(buf, sizeof buf, "%.4d%.2d%.2d%.2d%.2d%.1d", lt.tm_year + 1900, lt.tm_mon + 1, lt.tm_mday,
                      lt.tm_hour, lt.tm_min, lt.tm_sec / 10);
        return std::string(buf);
    };
    // The times taken before and after the call bracket it, so a ten-second boundary crossed in
    // between still matches one of the two stamps.
    EXPECT_TRUE(digits == stamp(before) || digits == stamp(after)) << digits;
    EXPECT_EQ(c.getLogFilePath(), path) << "computed once per run";
    // Changing the version after the first call leaves the cached path as it was.
    c.setSoftwareVersion("9.9");
    EXPECT_EQ(c.getLogFilePath(), path);
}

TEST(ConfigureDownloadFolder, TempFolderOfAWindowsPackageUnlessAnotherDriveHasMoreRoom) {
    cvtest::PrivateHome home;
    CConfigure c;
    c.loadConfigureFromText(Product("https://h/dl/LumoraPixelle_setup.exe"), "");
    std::string folder = c.getDownloadFolder();
    auto best = cvos::BestMountPoint();
    std::string base = home.Temp() + "/";
    // Which branch applies depends on the machine's mounts, so both expected folders are built
    // here; the root mount "/" gets no second slash.
    if (best && *best != cvos::MountPointOf(base)) {
        EXPECT_EQ(folder, (*best == "/" ? std::string("/") : *best + "/") + "CVDownloader/LumoraPixelle_setup/");
    } else {
        EXPECT_EQ(folder, base + "CVDownloader/LumoraPixelle_setup/");
    }
    EXPECT_TRUE(IsDir(folder));
    EXPECT_EQ(c.getDownloadFolder(), folder) << "computed once per run";
}

}  // namespace
