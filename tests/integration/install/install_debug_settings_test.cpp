// The debug settings that change the install: ReplacePackage (the tester may
// swap the verified package before it runs) and AutoRun (the downloader starts
// itself again after the install). The settings file lies beside the running
// executable, so each test runs a copy of this test program from a folder of
// its own with the settings file beside it.
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <thread>

#include "install_fixture.h"
#include "platform/os/process_spawn.h"
#include "platform/os/special_folders.h"

namespace cvtest {
namespace {

constexpr const char* kChildVariable = "CV_INSTALL_DEBUG_SETTINGS_CHILD";

class DebugSettingsTest : public InstallFlowTest {
protected:
    static bool InChild() { return std::getenv(kChildVariable) != nullptr; }

    // Runs this test again in a copy of the program with the given settings
    // file beside it; the copy's exit code.
    int RunInChild(const std::string& settings) {
        std::string dir = MakeTempDir("cv_install_settings");
        cleanup_.push_back(dir);
        std::string copy = dir + "/install_worker_test";
        std::filesystem::copy_file(cvos::ExecutablePath(), copy);
        chmod(copy.c_str(), 0755);
        WriteWholeFile(dir + "/cv_downloader.cfg", settings);
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        setenv(kChildVariable, "1", 1);
        cvos::ChildProcess child;
        bool started = child.StartArgs(copy, {filter});
        unsetenv(kChildVariable);
        if (!started) return -1;
        if (child.Wait(600000) != cvos::ChildProcess::WaitResult::Exited) return -2;
        return child.ExitCode();
    }
};

TEST_F(DebugSettingsTest, ReplacePackageRunsWhatTheTesterPutInPlace) {
    if (!InChild()) {
        EXPECT_EQ(RunInChild("[Settings]\nReplacePackage=1\n"), 0);
        return;
    }
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), md5);
    std::string caption, text;
    context_.showNotice = [&](const std::string& c, const std::string& t) {
        caption = c;
        text = t;
        // The tester's build: the demo product stands in for it and notes its start.
        std::filesystem::copy_file(BinaryDir() + "/bin/demo-product", PackagePath(),
                                   std::filesystem::copy_options::overwrite_existing);
    };

    EXPECT_EQ(RunWorker(), 0u);

    EXPECT_EQ(caption, "提示");
    EXPECT_EQ(text, "程序包下载已完成且通过了校验，请手动替换程序包再继续。程序包路径是：\r\n" + PackagePath());
    EXPECT_TRUE(std::filesystem::exists(PackagePath() + ".started"));
    EXPECT_FALSE(std::filesystem::exists(installDir_ + "/LumoraPixelle.exe"));
}

TEST_F(DebugSettingsTest, AutoRunStartsTheDownloaderAgainAfterTheInstall) {
    if (!InChild()) {
        EXPECT_EQ(RunInChild("[Settings]\nAutoRun=1\n"), 0);
        return;
    }
    std::string md5 = PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), md5);
    // The downloader that is started again: the demo product notes its start.
    std::string self = *home_ + "/Lumora_setup.exe";
    std::filesystem::copy_file(BinaryDir() + "/bin/demo-product", self,
                               std::filesystem::copy_options::overwrite_existing);
    context_.ownModulePath = self;

    EXPECT_EQ(RunWorker(), 0u);

    EXPECT_TRUE(std::filesystem::exists(installDir_ + "/LumoraPixelle.exe"));
    EXPECT_FALSE(std::filesystem::exists(PackagePath()));
    EXPECT_FALSE(std::filesystem::exists(PackagePath() + ".xml"));
    std::string log = LogText();
    size_t at = 0;
    for (const char* step : {" Force Exit 1", " Force Exit 2", " Force Exit 3", " Force Exit 4",
                             " Force Exit 5 error code = "}) {
        at = log.find(step, at);
        ASSERT_NE(at, std::string::npos) << step << "\n" << log;
    }
    bool restarted = false;
    for (int i = 0; i < 300 && !restarted; ++i) {
        restarted = std::filesystem::exists(self + ".started");
        if (!restarted) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    EXPECT_TRUE(restarted);
}

TEST_F(DebugSettingsTest, TestEnvSendsExceptionReportsToTheTestEndpoint) {
    if (!InChild()) {
        EXPECT_EQ(RunInChild("[Settings]\nTestEnv=1\n"), 0);
        return;
    }
    PublishPackage("DemoSetup.exe", Signer::Trusted);
    LoadProduct(PackageUrl("DemoSetup.exe"), std::string(32, 'f'));

    EXPECT_EQ(RunWorker(), 0u);

    EXPECT_TRUE(ExceptionReports().empty());
    auto reports = services_->RequestsTo("/exception-test/api/exception/send");
    ASSERT_EQ(reports.size(), 1u);
    EXPECT_NE(reports[0]["body"].asString().find("exception_code=MD5_Check_Fail_Cfg1&"), std::string::npos);
}

}  // namespace
}  // namespace cvtest
