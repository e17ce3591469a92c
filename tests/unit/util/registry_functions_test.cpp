/*
 * Checks that a string written with RegWriteString reads back from the same root only, including
 * UTF-8 text. It also checks that a store which cannot be written makes writes fail and reads
 * return empty.
 */
#include <gtest/gtest.h>

#include "registry_sandbox.h"
#include "util/function_impl.h"

namespace {

using FuntionImpl::RegRoot;

TEST(RegistryStrings, WrittenTextReadsBackFromItsRoot) {
    cvtest::RegistrySandbox registry;
    // Before any write the value reads as empty. The LocalMachine root stays separate, so the same
    // key there stays empty after the write.
    EXPECT_EQ(FuntionImpl::RegReadString(RegRoot::CurrentUser, "SOFTWARE\\Corvane", "GA_PC"), "");
    ASSERT_TRUE(FuntionImpl::RegWriteString(RegRoot::CurrentUser, "SOFTWARE\\Corvane", "GA_PC", "1.2.3"));
    EXPECT_EQ(FuntionImpl::RegReadString(RegRoot::CurrentUser, "SOFTWARE\\Corvane", "GA_PC"), "1.2.3");
    EXPECT_EQ(FuntionImpl::RegReadString(RegRoot::LocalMachine, "SOFTWARE\\Corvane", "GA_PC"), "");
    ASSERT_TRUE(FuntionImpl::RegWriteString(RegRoot::CurrentUser, "SOFTWARE\\Corvane", "GA_PC", "日本語 text"));
    EXPECT_EQ(FuntionImpl::RegReadString(RegRoot::CurrentUser, "SOFTWARE\\Corvane", "GA_PC"), "日本語 text");
}

TEST(RegistryStrings, UnwritableStoreReportsFailure) {
    // The file paths lie under /proc, where nothing can be created, so the write fails. No sandbox
    // object exists here, so the paths are reset by hand afterwards.
    cvos::SetRegistryFilesForTesting("/proc/cv-no-such/registry.json", "/proc/cv-no-such/registry.json");
    EXPECT_FALSE(FuntionImpl::RegWriteString(RegRoot::CurrentUser, "K", "v", "x"));
    EXPECT_EQ(FuntionImpl::RegReadString(RegRoot::CurrentUser, "K", "v"), "");
    cvos::SetRegistryFilesForTesting("", "");
}

}  // namespace
