// The debug settings file: an INI file whose keys count only when exactly 1.
#include <gtest/gtest.h>

#include <filesystem>

#include "platform/os/resource_archive.h"
#include "platform/os/special_folders.h"
#include "private_home.h"
#include "util/function_impl.h"

namespace {

TEST(DebugSettings, FileLiesBesideTheRunningExecutable) {
    EXPECT_EQ(FuntionImpl::DebugSettingsPath(), cvos::ExecutableFolder() + "cv_downloader.cfg");
}

TEST(DebugSettings, OnlyTheValueOneCounts) {
    std::string file = cvtest::MakeTempFolder("ini") + "/cv_downloader.cfg";
    struct Case {
        const char* text;
        bool on;
    } cases[] = {
        {"[Settings]\nAutoRun=1\n", true},
        {"[Settings]\r\nAutoRun=1\r\n", true},
        {"[settings]\nautorun = 1\n", true},      // section and key names ignore case
        {"[Settings]\nAutoRun=01\n", true},       // the integer value is 1
        {"[Settings]\nAutoRun=1abc\n", true},     // leading digits, as the profile reader takes them
        {"[Settings]\nAutoRun=2\n", false},
        {"[Settings]\nAutoRun=yes\n", false},
        {"[Settings]\nAutoRun=-1\n", false},
        {"[Settings]\nAutoRun=\n", false},
        {"[Settings]\nAutoRun=4294967297\n", false},  // does not wrap round to 1
        {"[Settings]\nAutoRunX=1\n", false},
        {"[Other]\nAutoRun=1\n", false},
        {"AutoRun=1\n", false},                    // outside any section
        {"[Settings\nAutoRun=1\n", false},         // a header without its bracket opens no section
        {"[Settings]\nAutoRun=1\n[Settings]\nAutoRun=0\n", true},  // the first occurrence counts
        {"[Settings]\nAutoRun=0\nAutoRun=1\n", false},
        {"[Settings]\n; AutoRun=1\n", false},
        {"", false},
    };
    for (const auto& c : cases) {
        ASSERT_TRUE(cvos::WriteWholeFile(file, c.text));
        EXPECT_EQ(FuntionImpl::ReadDebugSetting(file, "AutoRun"), c.on) << c.text;
    }
}

TEST(DebugSettings, GarbageIsReadWithoutHarm) {
    std::string dir = cvtest::MakeTempFolder("ini");
    std::string file = dir + "/cv_downloader.cfg";
    std::string garbage;
    for (int i = 0; i < 4096; ++i) garbage.push_back(static_cast<char>((i * 131 + 7) % 256));
    const std::string cases[] = {
        garbage,
        std::string("[Settings]\nAuto\0Run=1\n", 22),
        std::string(100000, '['),
        "[Settings]\n" + std::string(70000, 'x') + "=1\n",
    };
    for (const auto& text : cases) {
        ASSERT_TRUE(cvos::WriteWholeFile(file, text));
        EXPECT_FALSE(FuntionImpl::ReadDebugSetting(file, "AutoRun")) << text.substr(0, 40);
    }
    // Garbage around a good line does not hide it.
    ASSERT_TRUE(cvos::WriteWholeFile(file, garbage + "\n[Settings]\nTestEnv=1\n" + garbage));
    EXPECT_TRUE(FuntionImpl::ReadDebugSetting(file, "TestEnv"));
    EXPECT_FALSE(FuntionImpl::ReadDebugSetting(dir, "TestEnv")) << "a folder is no settings file";
    EXPECT_FALSE(FuntionImpl::ReadDebugSetting(dir + "/missing.cfg", "TestEnv"));
}

TEST(DebugSettings, FileIsReadAgainOnEveryCall) {
    std::string file = cvtest::MakeTempFolder("ini") + "/cv_downloader.cfg";
    EXPECT_FALSE(FuntionImpl::ReadDebugSetting(file, "NoGA4"));
    ASSERT_TRUE(cvos::WriteWholeFile(file, "[Settings]\nNoGA4=1\n"));
    EXPECT_TRUE(FuntionImpl::ReadDebugSetting(file, "NoGA4"));
    ASSERT_TRUE(cvos::WriteWholeFile(file, "[Settings]\nNoGA4=0\n"));
    EXPECT_FALSE(FuntionImpl::ReadDebugSetting(file, "NoGA4"));
}

}  // namespace
