// The installer keeps one instance per product: a second start of the same
// product asks the running one to come to the front and ends with exit code
// 0; another product runs beside it; AutoRun lets a second one start. The
// installers are real processes on the offscreen host, talking to the local
// maker services.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <thread>

#include "maker_services.h"
#include "platform/os/resource_archive.h"
#include "platform/os/single_instance.h"

namespace {

namespace fs = std::filesystem;

// Every URL key of the services file, all pointing at the local services.
const char* const kUrlKeys[] = {"ConfigQueryUrl", "ConfigQueryChinaUrl", "ConfigQueryTestUrl", "DataServiceUrl",
                                "DataServiceTestUrl", "KitServiceUrl", "KitServiceChinaUrl", "CollectorUrl",
                                "CollectorTestUrl", "Ga4Url", "GaV1Url", "ExceptionUrl", "ExceptionTestUrl",
                                "LogUploadUrl", "LegacyLogServiceUrl", "TicketServiceUrl"};

// Builds an XML layout with one hidden container, "Product_config", holding one Label per pair:
// the key becomes its name and the value its text, both inserted verbatim. For example,
// {{"Site_id", "61"}} yields `<Label name="Site_id" text="61" />`. Pack uses it for both
// configure.xml and services.xml.
std::string LayoutFile(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VerticalLayout>\n"
                      "  <VerticalLayout name=\"Product_config\" visible=\"false\">\n";
    for (const auto& [k, v] : values) xml += "    <Label name=\"" + k + "\" text=\"" + v + "\" />\n";
    return xml + "  </VerticalLayout>\n</VerticalLayout>\n";
}

// Checks the condition before it looks at the clock, so a condition that is already true returns
// at once even with a zero timeout. Otherwise it polls every 50 ms and gives up only after the
// deadline has passed.
bool WaitFor(const std::function<bool()>& condition, int timeoutMs = 90000) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!condition()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return true;
}

// One installer process with its own HOME; output to files in its folder.
class Installer {
public:
    // The child gets only the given variables plus its own HOME. Standard input comes from
    // /dev/null. If the spawn fails, pid_ stays -1, so Running reports false and the destructor
    // does nothing.
    Installer(const std::string& exe, const std::string& home, const std::vector<std::string>& env)
        : home_(home), out_(home + "/output.txt") {
        fs::create_directories(home);
        // envp points into these strings, so envStore must stay alive until posix_spawn has
        // returned.
        std::vector<std::string> envStore = env;
        envStore.push_back("HOME=" + home);
        std::vector<char*> envp;
        for (auto& e : envStore) envp.push_back(e.data());
        envp.push_back(nullptr);
        std::string arg0 = exe;
        char* argv[] = {arg0.data(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        // The actions run in the child in order: fd 0 is opened first, then fd 1 on output.txt.
        // Only then is fd 2 made a copy of it, so both streams interleave in one file.
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (posix_spawn(&pid_, exe.c_str(), &actions, nullptr, argv, envp.data()) != 0) pid_ = -1;
        posix_spawn_file_actions_destroy(&actions);
    }
    // Kills and waits only for a child that Running has not already collected. This avoids
    // signalling a pid that may have been reused, and it leaves no zombie behind.
    ~Installer() {
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
    }

    pid_t Pid() const { return pid_; }
    // Uses a non-blocking waitpid. The first call that sees the child end stores the raw wait
    // status and marks it reaped. Later calls return false without calling waitpid again.
    bool Running() {
        if (pid_ <= 0 || reaped_) return false;
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            reaped_ = true;
            exitStatus_ = status;
            return false;
        }
        return true;
    }
    // The exit code, or -1 when it did not end in time or ended by a signal.
    int WaitForExit(int timeoutMs = 90000) {
        // Exit status is only ever collected through Running. A timeout and a death by signal both
        // come back as -1.
        if (!WaitFor([this] { return !Running(); }, timeoutMs)) return -1;
        return WIFEXITED(exitStatus_) ? WEXITSTATUS(exitStatus_) : -1;
    }
    // Standard output and error (the log lines and the debug strings).
    std::string Output() const {
        std::string text;
        cvos::ReadWholeFile(out_, text);
        return text;
    }
    // The log files written under this installer's HOME.
    std::string LogText() const {
        std::string all;
        std::error_code ec;
        // Walks the whole HOME tree and concatenates every .log file in directory order. An error
        // while opening or stepping through the tree ends the walk and keeps what was read so far.
        for (auto it = fs::recursive_directory_iterator(home_, ec); !ec && it != fs::recursive_directory_iterator();
             it.increment(ec)) {
            if (it->is_regular_file() && it->path().extension() == ".log") {
                std::string text;
                cvos::ReadWholeFile(it->path().string(), text);
                all += text;
            }
        }
        return all;
    }

private:
    std::string home_, out_;
    pid_t pid_ = -1;
    // Set once waitpid has collected the child. From then on, exitStatus_ holds its raw wait
    // status.
    bool reaped_ = false;
    int exitStatus_ = 0;
};

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class SingleInstanceInstaller : public ::testing::Test {
protected:
    // Each test gets its own temp tree. The runtime folder is limited to its owner, as
    // XDG_RUNTIME_DIR must be. The services must be up before the body runs.
    void SetUp() override {
        dir_ = cvtest::MakeTempDir("cv_single_");
        runtime_ = dir_ + "/runtime";
        fs::create_directories(runtime_);
        chmod(runtime_.c_str(), 0700);
        services_ = std::make_unique<cvtest::MakerServices>(dir_ + "/services");
        ASSERT_TRUE(services_->Running());
        // The test looks for the installers' windows in the same runtime folder.
        savedRuntime_ = getenv("XDG_RUNTIME_DIR") ? getenv("XDG_RUNTIME_DIR") : "";
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);
    }
    // Installers declared in the test body are destroyed, and so killed, before TearDown runs.
    // Services stop before the tree they write into is removed.
    void TearDown() override {
        if (savedRuntime_.empty()) unsetenv("XDG_RUNTIME_DIR");
        else setenv("XDG_RUNTIME_DIR", savedRuntime_.c_str(), 1);
        services_.reset();
        cvtest::RemoveTree(dir_);
    }

    // Packs an installer of the product from the shipped skin into its own folder.
    std::string Pack(int downloaderId, const std::string& folderName) {
        // Each pack gets its own copy of the skin, so folderName must differ between packs in one
        // test or their configuration files would overwrite each other.
        std::string skin = dir_ + "/skin_" + folderName;
        fs::copy(cvtest::SourceDir() + "/res/skin", skin, fs::copy_options::recursive);
        // The Downloader_id decides the instance identity the tests check. It names the window
        // class CV_UI_Frame_<id> and the lock VLY_Downloader_<id>.
        cvos::WriteWholeFile(skin + "/configure/configure.xml",
                             LayoutFile({{"Downloader_id", std::to_string(downloaderId)},
                                         {"Site_id", "61"},
                                         {"Language_id", "1033"},
                                         {"Software_name", "Lumora Pixelle"},
                                         {"Software_version", "1.0.0.0"},
                                         {"Process_name", "LumoraPixelle.exe"},
                                         {"Download_url", services_->BaseUrl() + "/pkg/LumoraPixelle_setup.exe"},
                                         {"Department", "0"},
                                         {"ChooseLicense", "1"},
                                         {"Language_str", "en"}}));
        std::vector<std::pair<std::string, std::string>> urls;
        // Every URL key in the services file gets the same base URL, so no request leaves the
        // local services.
        for (const char* key : kUrlKeys) urls.emplace_back(key, services_->BaseUrl());
        cvos::WriteWholeFile(skin + "/configure/services.xml", LayoutFile(urls));
        std::string folder = dir_ + "/" + folderName;
        fs::create_directories(folder);
        std::string out = folder + "/cv-installer";
        // Goes through the shell with unquoted paths, so dir_ must contain no spaces or shell
        // characters. A non-zero exit yields an empty path, which callers ASSERT against.
        std::string cmd = cvtest::BinaryDir() + "/bin/cv-pack --stub " + cvtest::BinaryDir() +
                          "/bin/cv-installer-stub --skin " + skin + " --out " + out + " > /dev/null";
        if (std::system(cmd.c_str()) != 0) return {};
        return out;
    }

    std::vector<std::string> Environment() const {
        // XDG_RUNTIME_DIR matches what SetUp gave the test process, so the installer's window and
        // lock land where FindWindow looks. TMPDIR keeps temporary files inside the test tree.
        return {"PATH=/usr/bin:/bin", "LANG=C", "TMPDIR=" + dir_, "XDG_RUNTIME_DIR=" + runtime_,
                "CV_KIT_HOST=offscreen", "CV_DEBUG=1"};
    }

    // Starts an installer and waits until its window listens.
    std::unique_ptr<Installer> StartWindow(const std::string& exe, const std::string& home, int downloaderId) {
        auto installer = std::make_unique<Installer>(exe, dir_ + "/" + home, Environment());
        // The class name is built from the id, so it must match the id passed to Pack for this
        // exe.
        std::string cls = "CV_UI_Frame_" + std::to_string(downloaderId);
        // Also stops when the installer exits, so a start that dies fails at once instead of after
        // the full 90 seconds.
        bool up = WaitFor([&] { return cvos::SingleInstance::FindWindow(cls) || !installer->Running(); });
        // EXPECT rather than ASSERT, so the installer is still returned and later killed by its
        // destructor. Callers ASSERT Running themselves.
        EXPECT_TRUE(up && installer->Running()) << "the window of " << exe << " did not come up:\n"
                                                << installer->Output();
        return installer;
    }

    std::string dir_, runtime_, savedRuntime_;
    std::unique_ptr<cvtest::MakerServices> services_;
};

// Same packed exe and id 9301, but a different HOME. The single-instance check must therefore work
// through the shared runtime folder, not per HOME.
TEST_F(SingleInstanceInstaller, SecondStartBringsTheFirstToTheFrontAndEnds) {
    std::string exe = Pack(9301, "product");
    ASSERT_FALSE(exe.empty());
    auto first = StartWindow(exe, "home1", 9301);
    ASSERT_TRUE(first->Running());

    // Not started through StartWindow, because this one is expected to exit instead of opening a
    // window.
    Installer second(exe, dir_ + "/home2", Environment());
    EXPECT_EQ(second.WaitForExit(), 0) << second.Output();
    std::string log = second.LogText();
    EXPECT_TRUE(Has(log, "mutex already exist")) << log;
    EXPECT_TRUE(Has(log, "switch to existed window")) << log;
    EXPECT_FALSE(Has(log, "new main window")) << log;
    EXPECT_TRUE(Has(log, " Wait exit 5")) << "the second start runs the shutdown sequence:\n" << log;

    // The first one got the request from the second one and is still there.
    std::string request = "bring to front requested by process " + std::to_string(second.Pid());
    EXPECT_TRUE(WaitFor([&] { return Has(first->Output(), request); }, 30000)) << first->Output();
    EXPECT_TRUE(first->Running());
    // The first started alone, so it must never have seen the mutex as taken.
    EXPECT_FALSE(Has(first->LogText(), "mutex already exist"));
}

// Different ids (9311 and 9312) give different window classes and lock names, so neither start
// sees the other.
TEST_F(SingleInstanceInstaller, TwoProductsRunSideBySide) {
    std::string a = Pack(9311, "productA");
    std::string b = Pack(9312, "productB");
    ASSERT_FALSE(a.empty());
    ASSERT_FALSE(b.empty());
    auto first = StartWindow(a, "homeA", 9311);
    auto second = StartWindow(b, "homeB", 9312);
    EXPECT_TRUE(first->Running());
    EXPECT_TRUE(second->Running());
    for (auto* run : {first.get(), second.get()}) {
        std::string log = run->LogText();
        EXPECT_TRUE(Has(log, "new main window")) << log;
        EXPECT_FALSE(Has(log, "mutex already exist")) << log;
    }
    // The lock lives in a per-user folder, CVDownloader-<euid>, inside the runtime folder, one
    // file per downloader id.
    EXPECT_TRUE(fs::exists(runtime_ + "/CVDownloader-" + std::to_string(geteuid()) + "/VLY_Downloader_9311"));
    EXPECT_TRUE(fs::exists(runtime_ + "/CVDownloader-" + std::to_string(geteuid()) + "/VLY_Downloader_9312"));
}

TEST_F(SingleInstanceInstaller, AutoRunLetsASecondInstanceStart) {
    std::string plain = Pack(9321, "plain");
    // Both packs use id 9321. Only the second gets the AutoRun settings file, written next to its
    // binary in its own folder, so the plain one is unaffected.
    std::string looping = Pack(9321, "autorun");
    ASSERT_FALSE(plain.empty());
    ASSERT_FALSE(looping.empty());
    ASSERT_TRUE(cvos::WriteWholeFile(fs::path(looping).parent_path().string() + "/cv_downloader.cfg",
                                     "[Settings]\nAutoRun=1\n"));
    auto first = StartWindow(plain, "home1", 9321);
    // Waited on through its log rather than FindWindow, because its window class is the same as
    // the first's and could not be told apart.
    Installer second(looping, dir_ + "/home2", Environment());
    // Stops early if the second exits. The next check then reports its output.
    EXPECT_TRUE(WaitFor([&] { return Has(second.LogText(), "new main window") || !second.Running(); }))
        << second.Output();
    EXPECT_TRUE(second.Running()) << second.Output();
    EXPECT_TRUE(first->Running());
    std::string log = second.LogText();
    EXPECT_TRUE(Has(log, "new main window")) << log;
    EXPECT_FALSE(Has(log, "mutex already exist")) << log;
    EXPECT_FALSE(Has(first->Output(), "bring to front requested")) << "nobody asked the first to come forward";
}

}  // namespace
