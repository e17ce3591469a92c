/*
 * Checks the file helpers on real temporary files. FindFileInFolder looks in the root first, then
 * searches subfolders depth first, never follows a symlink loop for ever, and refuses names that
 * contain a path. The other tests cover IsDirectory, GetTempFolder built from TMPDIR,
 * GetFileSizeOf, which keeps only the low 32 bits, and the version texts read from a stamped test
 * helper, which are empty for files without a stamp.
 */
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "child_process.h"
#include "platform/os/resource_archive.h"
#include "util/function_impl.h"

namespace {

namespace fs = std::filesystem;

// Creates any missing parent folders before writing. A failed ASSERT here ends only this helper,
// not the test that called it.
void Touch(const std::string& path) {
    fs::create_directories(fs::path(path).parent_path());
    ASSERT_TRUE(cvos::WriteWholeFile(path, "x"));
}

TEST(FindFileInFolder, DirectHitAndDepthFirstSearch) {
    std::string root = cvtest::MakeTempFolder("find");
    Touch(root + "/Product.exe");
    EXPECT_EQ(FuntionImpl::FindFileInFolder(root, "Product.exe"), root + "/Product.exe");
    // A trailing slash on the root gives the same path, without a doubled separator.
    EXPECT_EQ(FuntionImpl::FindFileInFolder(root + "/", "Product.exe"), root + "/Product.exe");

    std::string nested = cvtest::MakeTempFolder("find");
    Touch(nested + "/a/b/c/Tool.exe");
    EXPECT_EQ(FuntionImpl::FindFileInFolder(nested, "Tool.exe"), nested + "/a/b/c/Tool.exe");
    EXPECT_EQ(FuntionImpl::FindFileInFolder(nested, "tool.exe"), "") << "names compare exactly on Linux";
    EXPECT_EQ(FuntionImpl::FindFileInFolder(nested, "Other.exe"), "");
    EXPECT_EQ(FuntionImpl::FindFileInFolder(nested + "/missing", "Tool.exe"), "");
}

TEST(FindFileInFolder, ShallowHitInASubFolderBeatsADeeperOneInTheSameSubFolder) {
    std::string root = cvtest::MakeTempFolder("find");
    Touch(root + "/only/deeper/App.exe");
    Touch(root + "/only/App.exe");
    // Within one subfolder, a file directly inside it is found before one further down.
    EXPECT_EQ(FuntionImpl::FindFileInFolder(root, "App.exe"), root + "/only/App.exe");
}

TEST(FindFileInFolder, LinkBackUpTheTreeDoesNotMakeTheSearchEndless) {
    std::string root = cvtest::MakeTempFolder("find");
    fs::create_directories(root + "/sub");
    // sub/loop points back to the root, so following links without a guard would never end. The
    // search has to come back empty.
    fs::create_directory_symlink(root, root + "/sub/loop");
    EXPECT_EQ(FuntionImpl::FindFileInFolder(root, "Absent.exe"), "");
}

TEST(FindFileInFolder, NamesThatWalkElsewhereAreNotSearched) {
    std::string root = cvtest::MakeTempFolder("find");
    Touch(root + "/inner/x");
    Touch(root + "/secret");
    // A name with "..", with a slash, or an empty name is not searched and gives "".
    EXPECT_EQ(FuntionImpl::FindFileInFolder(root + "/inner", "../secret"), "");
    EXPECT_EQ(FuntionImpl::FindFileInFolder(root, "inner/x"), "");
    EXPECT_EQ(FuntionImpl::FindFileInFolder(root, ""), "");
}

TEST(SmallFileFunctions, DirectoryAndTempFolder) {
    std::string root = cvtest::MakeTempFolder("small");
    Touch(root + "/f");
    EXPECT_TRUE(FuntionImpl::IsDirectory(root));
    EXPECT_FALSE(FuntionImpl::IsDirectory(root + "/f"));
    EXPECT_FALSE(FuntionImpl::IsDirectory(root + "/missing"));

    // TMPDIR is saved and restored, or unset again if it was not set, so later tests see the same
    // value as before. GetTempFolder returns its value with a '/' added.
    std::string saved = getenv("TMPDIR") ? getenv("TMPDIR") : "";
    setenv("TMPDIR", root.c_str(), 1);
    EXPECT_EQ(FuntionImpl::GetTempFolder(), root + "/");
    if (saved.empty()) unsetenv("TMPDIR");
    else setenv("TMPDIR", saved.c_str(), 1);
}

TEST(SmallFileFunctions, SizeIsTheLow32BitsAndZeroWhenTheFileCannotBeOpened) {
    std::string root = cvtest::MakeTempFolder("size");
    ASSERT_TRUE(cvos::WriteWholeFile(root + "/small", std::string(12345, 'a')));
    EXPECT_EQ(FuntionImpl::GetFileSizeOf(root + "/small"), 12345u);
    ASSERT_TRUE(cvos::WriteWholeFile(root + "/empty", ""));
    EXPECT_EQ(FuntionImpl::GetFileSizeOf(root + "/empty"), 0u);
    EXPECT_EQ(FuntionImpl::GetFileSizeOf(root + "/missing"), 0u);
    EXPECT_EQ(FuntionImpl::GetFileSizeOf(root), 0u) << "a folder is not a file";
    // 5 GiB + 7 bytes, sparse: the low 32 bits are 1 GiB + 7.
    int fd = open((root + "/big").c_str(), O_CREAT | O_WRONLY, 0600);
    ASSERT_GE(fd, 0);
    // ftruncate makes a sparse file of 5368709127 bytes without writing any data. Since 4 << 30 is
    // 2^32, the low 32 bits are (1 << 30) + 7 = 1073741831.
    ASSERT_EQ(ftruncate(fd, (5LL << 30) + 7), 0);
    close(fd);
    EXPECT_EQ(FuntionImpl::GetFileSizeOf(root + "/big"), (1u << 30) + 7u);
}

TEST(FileVersion, StampedExecutableGivesItsVersionAndStrings) {
    // CV_OS_TEST_HELPER is the path of a helper executable that carries the version record checked
    // below.
    EXPECT_EQ(FuntionImpl::GetFileVersionText(CV_OS_TEST_HELPER), "2.3.4.5");
    EXPECT_EQ(FuntionImpl::GetFileVersionTextW(CV_OS_TEST_HELPER), "2.3.4.5");
    FuntionImpl::FileVersionStrings s = FuntionImpl::GetFileVersionStrings(CV_OS_TEST_HELPER);
    EXPECT_EQ(s.productName, "Helper Product");
    EXPECT_EQ(s.productVersion, "2.3");
    EXPECT_EQ(s.fileDescription, "Platform test helper");
    EXPECT_EQ(s.legalCopyright, "Copyright Corvane");
}

TEST(FileVersion, FilesWithoutAVersionGiveEmptyTexts) {
    std::string root = cvtest::MakeTempFolder("ver");
    ASSERT_TRUE(cvos::WriteWholeFile(root + "/setup.exe", "MZ not an ELF file"));
    // The running test binary has no version stamp, setup.exe is not ELF, and the last file does
    // not exist. All three must give empty texts.
    for (const std::string& p : {std::string("/proc/self/exe"), root + "/setup.exe", root + "/missing"}) {
        EXPECT_EQ(FuntionImpl::GetFileVersionText(p), "") << p;
        FuntionImpl::FileVersionStrings s = FuntionImpl::GetFileVersionStrings(p);
        EXPECT_EQ(s.productName + s.productVersion + s.fileDescription + s.legalCopyright, "") << p;
    }
}

}  // namespace
