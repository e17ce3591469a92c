// Launch and finish: the start button's work after a successful install.
#include <spawn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <vector>

#include "config/configure.h"
#include "platform/os/process_spawn.h"
#include "telemetry/single_user_log.h"
#include "ui/main_window/install_ui_mainwnd.h"
#include "ui/main_window/start_target_main_exe.h"
#include "util/function_impl.h"
#include "util/logging.h"

// The spawned product gets this process's environment through this variable.
extern char** environ;

namespace {

CSingleUserLog& Log() { return CSingleUserLog::GetInstance(); }

// Each start failure is written twice: to the user log under "Other"/"StartWindowError" and to the
// funnel under "Launch", with the error code as text.
void ReportStartError(const std::string& error) {
    Log().AddUserLog("Other", "StartWindowError", error.c_str(), false);
    Log().AddUserLog_funnel("Launch", "StartWindowError", "StartWindowErrorType", error, false, false);
}

// The first and last characters are dropped without checking that they are quotes; an input
// shorter than two characters gives an empty string, which the caller treats as a missing file.
// Example: "/opt/app/run" in quotes gives /opt/app/run.
std::string Unquote(const std::string& exe) {
    if (exe.size() >= 2) return exe.substr(1, exe.size() - 2);
    return "";
}

// Only spaces and tabs are stripped, from both ends; an all-blank string becomes empty. Example: "
// /opt/x\t" gives "/opt/x".
std::string Trim(const std::string& s) {
    const size_t b = s.find_first_not_of(" \t");
    if (b == std::string::npos) return "";
    const size_t e = s.find_last_not_of(" \t");
    return s.substr(b, e - b + 1);
}

// posix_spawn in a given folder; errno-style result (0 = started).
int SpawnIn(const std::string& program, const std::vector<std::string>& args, const std::string& folder) {
    // argv[0] is the program path itself, followed by each argument and the closing null entry
    // that posix_spawn needs.
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child changes into the folder before the program runs; with no folder it keeps the
    // installer's working directory.
    if (!folder.empty()) posix_spawn_file_actions_addchdir_np(&actions, folder.c_str());
    pid_t pid = -1;
    const int rc = posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), environ);
    // The file actions are released whether or not the spawn worked; the child's pid is not kept.
    posix_spawn_file_actions_destroy(&actions);
    // The product is not waited for; the installer ends right after it and
    // the product is then adopted by the system.
    return rc;
}

}  // namespace

namespace FuntionImpl {

int StartTargetMainExe(const std::string& exe, int adminFlag, const std::string& parameters) {
    // Under AutoRun nothing is started, and success is still reported.
    if (IsAutoRun()) return 0;
    CV_LOG << " [StartTargetMainExe]: " << adminFlag << ", " << exe << ", " << parameters;
    const std::string file = Unquote(exe);
    if (adminFlag == 0) {
        struct stat st {};
        // On the opener path the file must exist; a missing or empty path is reported as "2"
        // before any process starts.
        if (file.empty() || stat(file.c_str(), &st) != 0) {
            CV_LOG << " CreateProcess failed1 (" << 2 << ")";
            ReportStartError("2");
            return -1;
        }
        cvos::ChildProcess opener;
        if (!opener.StartArgs("xdg-open", {file})) {
            // When the opener gives no error number, ENOENT is used so the reported code is never
            // 0.
            const int error = opener.Error() != 0 ? opener.Error() : ENOENT;
            CV_LOG << " CreateProcess failed2 (" << error << ")";
            ReportStartError(std::to_string(error));
            return -1;
        }
        return 0;
    }
    // The folder keeps the trailing slash, so /opt/app/run gives /opt/app/; a path without a slash
    // gives an empty folder and no change of directory.
    const size_t slash = file.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : file.substr(0, slash + 1);
    // An empty path skips the spawn and counts as ENOENT; otherwise the parameters string becomes
    // separate arguments.
    const int error = file.empty() ? ENOENT : SpawnIn(file, cvos::SplitWindowsCommandLine(parameters), folder);
    if (error != 0) {
        char text[256];
        std::snprintf(text, sizeof(text), "CreateProcess failed3 (%d)", error);
        CV_LOG << text;
        ReportStartError(std::to_string(error));
        return -1;
    }
    return 0;
}

}  // namespace FuntionImpl

// Both paths are searched under the trimmed installPath plus "/". subExe and subId are cleared
// first and filled only for a toolkit with exactly one sub-program that is to be started and has
// been downloaded; subId then takes that sub-program's parentPid.
std::string InstallUIMainWnd::GetMainExePath(std::string& subExe, int32_t& subId) {
    CConfigure& cfg = Cfg();
    const std::string folder = Trim(installPath) + "/";
    subExe.clear();
    subId = 0;
    SubProgramRecord sub;
    if (cfg.isToolkit && cfg.getSubProgramCount() == 1 && cfg.startSubProgram && cfg.getSubProgram(0, sub) &&
        sub.downloaded != 0) {
        subExe = FuntionImpl::FindFileInFolder(folder + sub.installDir, sub.launchName);
        subId = sub.parentPid;
    }
    return FuntionImpl::FindFileInFolder(folder, cfg.getProcessName());
}

void InstallUIMainWnd::RunStartApp() {
    CConfigure& cfg = Cfg();
    CV_LOG << "run start app";
    appLaunched = true;
    // A finish jump URL replaces the launch: the URL is opened (not under AutoRun) and the window
    // closes without starting the product.
    const std::string jump = cfg.getFinishJumpUrl();
    if (!jump.empty()) {
        CV_LOG << " Open FinshJumpUrl: " << jump;
        if (!FuntionImpl::IsAutoRun()) OpenUrl(jump);
        Close(0);
        return;
    }
    std::string subExe;
    int32_t subId = 0;
    // The path is put in quotes because StartTargetMainExe removes the first and last character
    // again.
    const std::string mainExe = "\"" + GetMainExePath(subExe, subId) + "\"";
    subExe = "\"" + subExe + "\"";
    CV_LOG << " get main exe: " << mainExe << " and sub exe: " << subExe;

    const int32_t gif = cfg.gifDuration;
    // gifDuration is logged raw, with the last flag set only when it is 0, and in the funnel as
    // the MakeRangeLabel of the value with 3 and "s".
    Log().AddUserLog("Download", "9.StartWindow", std::to_string(gif).c_str(), gif == 0);
    Log().AddUserLog_funnel("Launch", "StartWindow", "StartWindowTime", FuntionImpl::MakeRangeLabel(gif, 3, "s"), false,
                            false);
    std::string parameters;
    // A non-zero subId adds the switch; subId 42 gives " /startSubProgramPID 42". Only a non-zero
    // adminFlag passes parameters to the product.
    if (subId != 0) {
        parameters = " /startSubProgramPID " + std::to_string(subId);
        Log().AddUserLog("Download", "9.StartWindowIsChToolKit", std::to_string(subId).c_str(), false);
        Log().AddUserLog_funnel("Launch", "StartWindowIsChToolKit", "StartWindowIsChToolKitPid", std::to_string(subId),
                                false, false);
    }
    if (gif > 0) CV_LOG << " the start animation is not built yet; the product is started directly";
    // A failed start is reported as DL019 and message box 12 is shown; the window closes in either
    // case.
    if (FuntionImpl::StartTargetMainExe(mainExe, cfg.adminFlag, parameters) == -1) {
        Log().AddUserLog("Other", "FlowError", "DL019", false);
        Log().AddUserLog_funnel("ErrorReporting", "Error", "MainErrorType", "DL019", false, false);
        ShowMessageBox(12, true);
    }
    Close(0);
}
