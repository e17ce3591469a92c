/*
 * Runs the file-backed registry store against temporary JSON files. A value written to one hive
 * reads back from that hive only, and keys and value names match whatever their case and separator
 * spelling. Non-string and missing values read as absent, a damaged file is moved aside, and
 * writers in several processes lose nothing. The fixture points the two hives at separate files
 * before each test. The last test checks the default file locations, which follow XDG_CONFIG_HOME
 * and the effective user id.
 */
#include <gtest/gtest.h>
#include <json/value.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sys/wait.h>

#include <fstream>
#include <memory>

#include "child_process.h"
#include "platform/os/registry.h"
#include "platform/os/resource_archive.h"

namespace {

using cvos::RegistryHive;

class RegistryStore : public ::testing::Test {
protected:
    void SetUp() override {
        dir_ = cvtest::MakeTempFolder("registry");
        ASSERT_FALSE(dir_.empty());
        user_ = dir_ + "/user/registry.json";
        machine_ = dir_ + "/machine/registry.json";
        cvos::SetRegistryFilesForTesting(user_, machine_);
    }
    void TearDown() override { cvos::SetRegistryFilesForTesting("", ""); }

    std::string dir_, user_, machine_;
};

TEST_F(RegistryStore, WrittenStringReadsBackFromTheSameHiveOnly) {
    ASSERT_TRUE(cvos::RegistryWriteString(RegistryHive::CurrentUser, "SOFTWARE\\Corvane\\Downloader", "GA_PC", "abc"));
    std::string v;
    ASSERT_TRUE(cvos::RegistryReadString(RegistryHive::CurrentUser, "SOFTWARE\\Corvane\\Downloader", "GA_PC", v));
    EXPECT_EQ(v, "abc");
    EXPECT_FALSE(cvos::RegistryReadString(RegistryHive::LocalMachine, "SOFTWARE\\Corvane\\Downloader", "GA_PC", v));
    // The file lies where the hive says and is readable JSON of key -> values.
    std::string text;
    ASSERT_TRUE(cvos::ReadWholeFile(user_, text));
    // JSON escaping doubles each backslash, so the key path appears with two backslashes per
    // separator.
    EXPECT_NE(text.find("\"SOFTWARE\\\\Corvane\\\\Downloader\""), std::string::npos) << text;
    struct stat st{};
    ASSERT_EQ(stat(user_.c_str(), &st), 0);
    // Masks the group and other permission bits; any one of them set fails the check.
    EXPECT_EQ(st.st_mode & 077, 0u) << "the store is private to the user";
}

TEST_F(RegistryStore, KeysAndValueNamesIgnoreCaseAndSeparatorSpelling) {
    ASSERT_TRUE(cvos::RegistryWriteString(RegistryHive::CurrentUser, "Software\\Corvane", "Counter", "1"));
    // Leading and trailing separators, a forward slash and a different case all resolve to the key
    // written on the line above.
    ASSERT_TRUE(cvos::RegistryWriteString(RegistryHive::CurrentUser, "\\SOFTWARE/corvane\\", "COUNTER", "2"));
    std::string v;
    ASSERT_TRUE(cvos::RegistryReadString(RegistryHive::CurrentUser, "software\\CORVANE", "counter", v));
    EXPECT_EQ(v, "2") << "the second write replaces the value instead of adding a twin";
    EXPECT_TRUE(cvos::RegistryKeyExists(RegistryHive::CurrentUser, "SOFTWARE\\Corvane"));
    EXPECT_FALSE(cvos::RegistryKeyExists(RegistryHive::CurrentUser, "SOFTWARE\\Other"));
}

TEST_F(RegistryStore, MissingFileKeyOrValueAndNonStringValuesReadAsMissing) {
    // Seeded so that the final check proves no failed read wrote to it.
    std::string v = "unchanged";
    EXPECT_FALSE(cvos::RegistryReadString(RegistryHive::CurrentUser, "A", "b", v));
    // An empty JSON array is a value but not a string, so reading it as a string fails.
    ASSERT_TRUE(cvos::RegistryWriteValue(RegistryHive::CurrentUser, "A", "list", Json::Value(Json::arrayValue)));
    EXPECT_FALSE(cvos::RegistryReadString(RegistryHive::CurrentUser, "A", "list", v));
    EXPECT_FALSE(cvos::RegistryReadString(RegistryHive::CurrentUser, "A", "other", v));
    EXPECT_FALSE(cvos::RegistryReadString(RegistryHive::CurrentUser, "B", "list", v));
    EXPECT_EQ(v, "unchanged");
    EXPECT_FALSE(cvos::RegistryWriteString(RegistryHive::CurrentUser, "", "x", "y")) << "a key path is required";
}

TEST_F(RegistryStore, DeletedValueIsGone) {
    ASSERT_TRUE(cvos::RegistryWriteString(RegistryHive::LocalMachine, "K", "a", "1"));
    ASSERT_TRUE(cvos::RegistryWriteString(RegistryHive::LocalMachine, "K", "b", "2"));
    // Names the value in upper case, to show that deletion matches names the same way reads do.
    ASSERT_TRUE(cvos::RegistryDeleteValue(RegistryHive::LocalMachine, "K", "A"));
    std::string v;
    EXPECT_FALSE(cvos::RegistryReadString(RegistryHive::LocalMachine, "K", "a", v));
    EXPECT_TRUE(cvos::RegistryReadString(RegistryHive::LocalMachine, "K", "b", v));
    // Deleting a value that is already gone reports failure.
    EXPECT_FALSE(cvos::RegistryDeleteValue(RegistryHive::LocalMachine, "K", "a"));
}

TEST_F(RegistryStore, DamagedFileIsSetAsideAndTheStoreStartsAfresh) {
    ASSERT_TRUE(cvos::RegistryWriteString(RegistryHive::CurrentUser, "K", "a", "1"));
    // Overwrites the store with JSON that is cut off before its closing braces.
    ASSERT_TRUE(cvos::WriteWholeFile(user_, "{ \"K\": { \"a\": \"1\" "));  // cut off
    std::string v;
    // The damaged file cannot be parsed, so even the value written earlier reads as missing.
    EXPECT_FALSE(cvos::RegistryReadString(RegistryHive::CurrentUser, "K", "a", v));
    ASSERT_TRUE(cvos::RegistryWriteString(RegistryHive::CurrentUser, "K", "b", "2"));
    EXPECT_TRUE(cvos::RegistryReadString(RegistryHive::CurrentUser, "K", "b", v));
    std::string aside;
    // The write above moved the damaged text, byte for byte, to a sibling file with the .bad
    // suffix, then started a new store.
    ASSERT_TRUE(cvos::ReadWholeFile(user_ + ".bad", aside));
    EXPECT_EQ(aside, "{ \"K\": { \"a\": \"1\" ");
}

TEST_F(RegistryStore, WritersInSeveralProcessesLoseNoValue) {
    const int perWriter = 40;
    std::vector<std::unique_ptr<cvtest::ChildProcess>> writers;
    // Three helper processes each write 40 values under their own key into the same user file. All
    // 120 must survive, which needs each write to keep the other processes' writes instead of
    // replacing the file with a stale copy.
    for (int w = 0; w < 3; ++w)
        writers.push_back(std::make_unique<cvtest::ChildProcess>(
            CV_OS_TEST_HELPER,
            std::vector<std::string>{"regwrite", user_, "Writer" + std::to_string(w), std::to_string(perWriter)}));
    for (auto& w : writers) {
        ASSERT_TRUE(w->Started());
        // A writer exits with 0 only when every one of its writes returned true.
        int status = w->Wait(60000);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
    }
    for (int w = 0; w < 3; ++w)
        for (int i = 0; i < perWriter; ++i) {
            std::string v;
            ASSERT_TRUE(cvos::RegistryReadString(RegistryHive::CurrentUser, "Writer" + std::to_string(w),
                                                 "v" + std::to_string(i), v))
                << "writer " << w << " value " << i;
            EXPECT_EQ(v, std::to_string(i));
        }
}

TEST(RegistryFiles, HivesFollowTheUserConfigFolder) {
    // Saves the variable so the test leaves the environment as it found it.
    std::string saved = getenv("XDG_CONFIG_HOME") ? getenv("XDG_CONFIG_HOME") : "";
    setenv("XDG_CONFIG_HOME", "/nonexistent/cfg", 1);
    EXPECT_EQ(cvos::RegistryFilePath(RegistryHive::CurrentUser), "/nonexistent/cfg/CVDownloader/registry.json");
    // Only root gets a separate machine-wide file; for any other user both hives resolve to the
    // user-hive path.
    if (geteuid() == 0)
        EXPECT_EQ(cvos::RegistryFilePath(RegistryHive::LocalMachine), "/var/lib/CVDownloader/registry.json");
    else
        EXPECT_EQ(cvos::RegistryFilePath(RegistryHive::LocalMachine), "/nonexistent/cfg/CVDownloader/registry.json");
    if (saved.empty()) unsetenv("XDG_CONFIG_HOME");
    else setenv("XDG_CONFIG_HOME", saved.c_str(), 1);
}

}  // namespace
