/*
 * Gives each fixture a throwaway directory with a private home, writes skin folders there and
 * packs them into installers with the cv-pack tool, and runs executables as child processes with a
 * minimal environment. Pack builds on Run, which tests also call directly: the child's stdout is
 * discarded, its stderr goes to a file in the directory, and after it exits every .log file under
 * the private home is read back into the result. The destructor removes the whole directory, so
 * paths from Pack, Home and Dir are good only while the fixture lives.
 */
#include "installer_fixture.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "maker_services.h"
#include "platform/os/resource_archive.h"

extern char** environ;
namespace fs = std::filesystem;

namespace cvtest {

// Each pair becomes a Label named by the key with the value as its text, inside a hidden
// Product_config layout; keys and values go in as given, with no escaping, and an empty list
// yields just the two layouts.
std::string ProductFileXml(const std::vector<std::pair<std::string, std::string>>& values) {
    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VerticalLayout>\n"
                      "  <VerticalLayout name=\"Product_config\" visible=\"false\">\n";
    for (const auto& [k, v] : values) xml += "    <Label name=\"" + k + "\" text=\"" + v + "\" />\n";
    xml += "  </VerticalLayout>\n</VerticalLayout>\n";
    return xml;
}

InstallerFixture::InstallerFixture() {
    dir_ = MakeTempDir("cv_app_");
    home_ = dir_ + "/home";
    fs::create_directories(home_);
}

InstallerFixture::~InstallerFixture() { RemoveTree(dir_); }

// Files land under skin_<name> in the fixture directory, with subfolders made as needed, and the
// installer is written to <dir>/<name>; any exit other than 0, including a kill on timeout,
// returns an empty string.
std::string InstallerFixture::Pack(const std::map<std::string, std::string>& skinFiles, const std::string& name) {
    std::string skin = dir_ + "/skin_" + name;
    for (const auto& [file, content] : skinFiles) {
        fs::path p = fs::path(skin) / file;
        fs::create_directories(p.parent_path());
        cvos::WriteWholeFile(p.string(), content);
    }
    std::string out = dir_ + "/" + name;
    InstallerRun r = Run(BinaryDir() + "/bin/cv-pack",
                         {"--stub", BinaryDir() + "/bin/cv-installer-stub", "--skin", skin, "--out", out});
    return r.exitCode == 0 ? out : std::string();
}

InstallerRun InstallerFixture::Run(const std::string& exe, const std::vector<std::string>& args, int timeoutMs) {
    InstallerRun run;
    // argv[0] is the executable path itself; argv holds pointers into argvStore's buffers, so
    // argvStore must outlive the spawn.
    std::vector<std::string> argvStore = {exe};
    argvStore.insert(argvStore.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (auto& a : argvStore) argv.push_back(a.data());
    argv.push_back(nullptr);

    // The child sees only these four variables, so anything it writes under HOME or TMPDIR stays
    // inside the fixture directory.
    std::vector<std::string> envStore = {"HOME=" + home_, "PATH=/usr/bin:/bin", "LANG=C", "TMPDIR=" + dir_};
    std::vector<char*> envp;
    for (auto& e : envStore) envp.push_back(e.data());
    envp.push_back(nullptr);

    std::string errPath = dir_ + "/stderr.txt";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // stderr is truncated on each call, so stderrText holds only this run's output.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn does no PATH search, so exe must be a path; if the spawn fails the result keeps
    // exitCode -1 and empty texts.
    int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return run;

    int status = 0;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    // Polls every 20 ms; past the deadline the child is killed and reaped, and -1 is returned
    // without reading stderr or logs.
    while (waitpid(pid, &status, WNOHANG) == 0) {
        if (std::chrono::steady_clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    // A child ended by a signal leaves exitCode at -1.
    if (WIFEXITED(status)) run.exitCode = WEXITSTATUS(status);
    cvos::ReadWholeFile(errPath, run.stderrText);
    std::error_code ec;
    // The error_code form ends the walk instead of throwing when home is missing or an entry can't
    // be read; logs left by earlier runs of the same fixture are collected too.
    for (auto it = fs::recursive_directory_iterator(home_, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (it->is_regular_file() && it->path().extension() == ".log") {
            std::string text;
            cvos::ReadWholeFile(it->path().string(), text);
            run.logText += text;
        }
    }
    return run;
}

}  // namespace cvtest
