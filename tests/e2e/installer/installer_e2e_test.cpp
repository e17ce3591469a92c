// The whole install as a person does it: the packed installer in a real GTK
// window under Xvfb, clicked with xdotool, against the local maker services
// with a signed demo package. Afterwards: the installed and started demo
// product, the setup log, the telemetry the collectors received, and no
// package left behind.
//
// Control positions come from the same skin laid out by the kit offscreen,
// so the test follows the forms instead of fixed pixels. CV_SCREENS_DIR, when
// set, receives a picture of each page.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "maker_services.h"
#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "platform/os/resource_archive.h"
#include "platform/os/skin_resource.h"
#include "signing_keys.h"
#include "ui/controls/control_ex.h"
#include "util/function_impl.h"

// Lets the Xvfb server start with this test's own environment, while every other child gets an
// explicit environment list.
extern char** environ;

namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// Reads the whole file as bytes; a file that cannot be opened gives an empty string, because the
// copy extracts nothing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// A child process with its own environment; stdout collected when asked.
struct Child {
    // A pid of -1 marks a spawn that failed, and callers test for it before reading or waiting.
    pid_t pid = -1;
    // Stays -1 unless stdout was captured; otherwise it holds the read end of the pipe, which the
    // caller must close.
    int outFd = -1;
};

// The argument and environment strings are copied because posix_spawn wants mutable char pointers.
// Stdout goes either to a pipe or to /dev/null, and stderr is appended to errFile, which is
// created when missing.
Child Spawn(const std::vector<std::string>& args, const std::vector<std::string>& env, bool captureOut,
            const std::string& errFile = "/dev/null") {
    Child c;
    int fds[2] = {-1, -1};
    // When the pipe cannot be made, the child is never started, and the pid stays -1.
    if (captureOut && pipe2(fds, O_CLOEXEC) != 0) return c;
    std::vector<std::string> a = args, e = env;
    std::vector<char*> argv, envp;
    for (auto& s : a) argv.push_back(s.data());
    argv.push_back(nullptr);
    for (auto& s : e) envp.push_back(s.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (captureOut) posix_spawn_file_actions_adddup2(&actions, fds[1], 1);
    else posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
    if (posix_spawnp(&c.pid, argv[0], &actions, nullptr, argv.data(), envp.data()) != 0) c.pid = -1;
    posix_spawn_file_actions_destroy(&actions);
    if (captureOut) {
        // The parent closes its copy of the write end, so reads see end-of-file once the child and
        // its descendants have closed stdout. Without this, RunOut would block forever.
        close(fds[1]);
        c.outFd = fds[0];
    }
    return c;
}

// Runs a command to its end; its standard output.
std::string RunOut(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    Child c = Spawn(args, env, true);
    std::string out;
    if (c.pid < 0) return out;
    char buf[4096];
    ssize_t n;
    while ((n = read(c.outFd, buf, sizeof(buf))) > 0) out.append(buf, static_cast<size_t>(n));
    close(c.outFd);
    int status = 0;
    // Reaps the child so it leaves no zombie; its exit status is ignored, and only the output
    // matters.
    waitpid(c.pid, &status, 0);
    return out;
}

// Polls every 100 ms. After the deadline it checks one last time, so a condition that turns true
// at the edge still counts. It returns whether the condition finally held.
bool WaitFor(const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    const auto end = std::chrono::steady_clock::now() + timeout;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return done();
        std::this_thread::sleep_for(100ms);
    }
    return true;
}

// A private X server on a display number no one uses, stopped by its pid.
class Xvfb {
public:
    // Tries display numbers from 90 + pid % 400 in steps of 7 below 1000 (pid 1234 starts at 124,
    // then 131, 138), which spreads parallel runs apart. A number is skipped when its lock file or
    // socket exists. The search stops at the first server whose socket appears.
    Xvfb() {
        for (int n = 90 + getpid() % 400; n < 1000 && display_.empty(); n += 7) {
            if (fs::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
                fs::exists("/tmp/.X11-unix/X" + std::to_string(n)))
                continue;
            std::vector<std::string> args = {"Xvfb", ":" + std::to_string(n), "-screen", "0", "1280x1024x24",
                                             "-nolisten", "tcp"};
            std::vector<char*> argv;
            for (auto& s : args) argv.push_back(s.data());
            argv.push_back(nullptr);
            posix_spawn_file_actions_t actions;
            posix_spawn_file_actions_init(&actions);
            posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
            if (posix_spawnp(&pid_, "Xvfb", &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
            posix_spawn_file_actions_destroy(&actions);
            // If Xvfb cannot be spawned at all, the search stops with no display, and the test
            // then fails on the empty name.
            if (pid_ <= 0) return;
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            int status = 0;
            const bool up = WaitFor(
                [&] { return fs::exists(socket) || waitpid(pid_, &status, WNOHANG) == pid_; }, 20s);
            if (up && fs::exists(socket)) display_ = ":" + std::to_string(n);
            else pid_ = -1;  // it ended (display taken meanwhile): try the next number
        }
    }
    // Stops and reaps the server the test started, so no X server outlives the test.
    ~Xvfb() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            int status = 0;
            waitpid(pid_, &status, 0);
        }
    }
    const std::string& Display() const { return display_; }

private:
    pid_t pid_ = -1;
    std::string display_;
};

// The form laid out offscreen: where each control of the main window lies.
class FormLayout : public cvkit::WindowImplBase {
public:
    // The same main-window skin the installer shows, so the measured positions match the real
    // window.
    std::string GetSkinFile() override { return "InstallMainWnd.xml"; }
    std::string GetWindowClassName() const override { return "CV_E2E_LAYOUT"; }
    // Exposes the protected paint manager so MeasurePositions can find controls and run layout.
    cvkit::CPaintManagerUI& Pm() { return m_PaintManager; }
};

struct Point {
    int x = 0, y = 0;
};

// Integer midpoint of a rectangle: left 10 and right 21 give x 15.
Point Centre(const cvkit::RECT& r) { return {(r.left + r.right) / 2, (r.top + r.bottom) / 2}; }

struct Positions {
    Point licence, settings, combo, install, startApp, folderEdit, retry, boxYes;
    Point germanItem;
};

// Lays the installer's own skin out in an offscreen host and records the centre of each control
// the test clicks. Positions are relative to the window, which is how xdotool mousemove --window
// uses them. It returns false when the skin does not load or when the layout gave no positions.
bool MeasurePositions(const std::string& installer, Positions& out) {
    cvhost::InitHost(cvhost::HostKind::Offscreen);
    cvui::RegisterCustomControls();
    if (!cvos::LoadSkinFromFile(installer)) return false;
    auto* form = new FormLayout;
    // The window is created at 650x571, the height the settings panel reaches in the test, so the
    // settings controls lie where they will be on screen.
    form->Create(nullptr, "layout", 0, 0, 0, 0, 650, 571);
    form->ResizeClient(650, 571);
    cvkit::CPaintManagerUI& pm = form->Pm();
    // Selecting the settings option opens the panel; without it, the language list and folder edit
    // would have no position to measure.
    if (auto* option = dynamic_cast<cvkit::COptionUI*>(pm.FindControl("install_setting"))) option->Selected(true, false);
    pm.UpdateLayout();
    auto pos = [&pm](const char* name) { return pm.FindControl(name)->GetPos(); };
    out.licence = Centre(pos("license_checkbox"));
    out.settings = Centre(pos("install_setting"));
    out.combo = Centre(pos("language_combox"));
    out.install = Centre(pos("install_btn"));
    out.folderEdit = Centre(pos("install_file_path_edit"));
    auto* combo = dynamic_cast<cvkit::CComboUI*>(pm.FindControl("language_combox"));
    const cvkit::RECT popup = combo->GetPopupRect();
    const int itemHeight = combo->GetItemAt(0)->GetFixedHeight();
    // Targets the middle of the fifth row (index 4) of the popup list: top edge plus one, then
    // four row heights, then half a row.
    out.germanItem = {(popup.left + popup.right) / 2, popup.top + 1 + 4 * itemHeight + itemHeight / 2};
    // Switches to the second page of the tab layout to measure its start button, then shows the
    // failure layout to measure the retry button.
    dynamic_cast<cvkit::CTabLayoutUI*>(pm.FindControl("page_layout"))->SelectItem(1);
    pm.UpdateLayout();
    out.startApp = Centre(pos("start_app"));
    pm.FindControl("layout_install_ok")->SetVisible(false);
    pm.FindControl("layout_install_fail")->SetVisible(true);
    pm.UpdateLayout();
    out.retry = Centre(pos("retry_btn"));
    form->DestroyWindow();
    delete form;

    // The message-box skin is laid out at 448x184 the same way, giving the yes button's position
    // relative to the box window.
    struct BoxLayout : cvkit::WindowImplBase {
        std::string GetSkinFile() override { return "MessageBox.xml"; }
        std::string GetWindowClassName() const override { return "CV_E2E_BOX"; }
    };
    auto* box = new BoxLayout;
    box->Create(nullptr, "box", 0, 0, 0, 0, 448, 184);
    box->GetPaintManager()->UpdateLayout();
    out.boxYes = Centre(box->GetPaintManager()->FindControl("btn_yes")->GetPos());
    box->DestroyWindow();
    delete box;
    // A positive y for both buttons is taken as the sign that layout actually ran.
    return out.install.y > 0 && out.startApp.y > 0;
}

std::string Label(const std::string& name, const std::string& text) {
    return "<Label name=\"" + name + "\" text=\"" + text + "\"/>";
}

// Builds a hidden, named layout holding one Label per key with the value as its text. The keys
// come out in the map's sorted order.
std::string Layout(const std::string& name, const std::map<std::string, std::string>& values) {
    std::string xml = "<VerticalLayout><VerticalLayout name=\"" + name + "\" visible=\"false\">";
    for (const auto& [k, v] : values) xml += Label(k, v);
    return xml + "</VerticalLayout></VerticalLayout>";
}

// Turns %XX into the byte with that hex value and + into a space. A % with fewer than two
// characters after it is copied as it is.
std::string UrlDecode(const std::string& s) {
    std::string out;
    for (size_t i = 0; i < s.size(); ++i) {
        if (s[i] == '%' && i + 2 < s.size()) {
            out += static_cast<char>(std::stoi(s.substr(i + 1, 2), nullptr, 16));
            i += 2;
        } else {
            out += s[i] == '+' ? ' ' : s[i];
        }
    }
    return out;
}

// One install by clicks. With failFirst the package host refuses the first
// download: the person answers the failure box, sees the failure page and
// clicks "try again", which then installs.
void InstallByClicks(bool failFirst) {
    // Without Xvfb or xdotool, the test is skipped instead of failing.
    for (const char* tool : {"Xvfb", "xdotool"})
        if (RunOut({"sh", "-c", std::string("command -v ") + tool}, {"PATH=/usr/local/bin:/usr/bin:/bin"}).empty())
            GTEST_SKIP() << tool << " is not installed";
    // HOME, the install folder and TMPDIR all live under one temporary directory, so logs,
    // installed files and leftovers can be checked in one place. The directory is removed only
    // after a passing run.
    const std::string dir = cvtest::MakeTempDir("cv_e2e");
    const std::string home = dir + "/home", programs = dir + "/programs", tmp = dir + "/tmp";
    for (const auto& d : {home, programs, tmp}) fs::create_directories(d);

    // The maker's services with a signed demo package.
    cvtest::MakerServices services(dir + "/services");
    ASSERT_TRUE(services.Running());
    cvtest::SigningKeys keys;
    std::string error;
    fs::create_directories(dir + "/keys");
    ASSERT_TRUE(cvtest::MakeSigningKeys(dir + "/keys", keys, error)) << error;
    fs::create_directories(services.Root() + "/packages");
    const std::string package = services.Root() + "/packages/LumoraPixelle_setup.exe";
    // The demo setup program, grown past the 1 MiB below which a download
    // counts as failed (trailing bytes do not disturb a program), then signed.
    const std::string unsigned_ = dir + "/demo-setup-padded";
    std::ofstream(unsigned_, std::ios::binary) << ReadFile(cvtest::BinaryDir() + "/bin/demo-setup")
                                               << std::string(3 * 1024 * 1024, '\0');
    ASSERT_EQ(cvtest::CvSign(keys.signerKey, keys.signerCert, unsigned_, package), 0);
    const std::string packageBytes = ReadFile(package);
    const std::string base = services.BaseUrl();
    const std::string url = base + "/packages/LumoraPixelle_setup.exe";
    Json::Value product;
    product["Software_name"] = "Lumora Pixelle";
    product["Software_version"] = "1.0.0.0";
    // The product's process name is this run's own, so that runs side by side
    // (and other tests' demo products) never look like a running product.
    const std::string processName = "LumoraE2e" + std::to_string(getpid()) + (failFirst ? "f" : "s") + ".exe";
    product["Process_name"] = processName;
    product["Download_url"] = url;
    // The MD5 and the size are taken from the signed package bytes, so the installer's checks
    // match the file the services will serve.
    product["Md5"] = FuntionImpl::Md5ToHex(packageBytes);
    product["Filesize"] = std::to_string(packageBytes.size());
    services.SetState("product", product);

    // The installer: the default skin with this product and these services.
    std::map<std::string, std::string> productValues = {
        {"Downloader_id", "4901"}, {"Software_id", "0"}, {"Site_id", "61"}, {"Language_id", "1033"},
        {"Software_name", "Lumora Pixelle"}, {"Software_version", "1.0.0.0"},
        {"Process_name", processName}, {"Download_url", url}, {"Gif_duration", "0"},
        {"NeedStart_flag", "0"}, {"admin_flag", "1"}, {"InstallTimeout", "120"}, {"Department", "0"},
        {"ChooseLicense", "0"}, {"Language_str", ""}, {"FinishJumpUrl", ""},
        {"PrivacyUrl", base + "/privacy"}, {"LicenseUrl", base + "/license"}};
    std::map<std::string, std::string> serviceValues = {{"TrustedSigners", "configure/trusted.pem"}};
    // Every service URL points at the local services, so all requests the installer makes land
    // where the test can read them.
    for (const char* key : {"ConfigQueryUrl", "ConfigQueryChinaUrl", "ConfigQueryTestUrl", "DataServiceUrl",
                            "DataServiceTestUrl", "KitServiceUrl", "KitServiceChinaUrl", "CollectorUrl",
                            "CollectorTestUrl", "Ga4Url", "GaV1Url", "ExceptionUrl", "ExceptionTestUrl",
                            "LogUploadUrl", "LegacyLogServiceUrl", "TicketServiceUrl"})
        serviceValues[key] = base;
    serviceValues["Ga4MeasurementId"] = "G-LOCALTEST";
    const std::string skin = dir + "/skin";
    // Starts from the default skin and overwrites only the two configuration files and the trusted
    // certificate.
    fs::copy(cvtest::SourceDir() + "/res/skin", skin, fs::copy_options::recursive);
    std::ofstream(skin + "/configure/configure.xml") << Layout("Product_config", productValues);
    std::ofstream(skin + "/configure/services.xml") << Layout("Service_config", serviceValues);
    // The root certificate of this run's signing keys becomes the trusted signer file named by
    // TrustedSigners, so the freshly signed package passes the check.
    fs::copy_file(keys.rootCert, skin + "/configure/trusted.pem", fs::copy_options::overwrite_existing);
    const std::string installer = dir + "/LumoraPixelle_e2e.exe";
    // Packs the installer stub with this skin into one executable, the same file that is measured
    // and then run.
    ASSERT_EQ(cvtest::RunProgram(cvtest::BinaryDir() + "/bin/cv-pack",
                                 {"--stub", cvtest::BinaryDir() + "/bin/cv-installer-stub", "--skin", skin, "--out",
                                  installer}),
              0);
    Positions at;
    ASSERT_TRUE(MeasurePositions(installer, at));

    Xvfb x;
    ASSERT_FALSE(x.Display().empty()) << "Xvfb did not start";
    // HOME redirects the installer's logs and setup log into the temporary home, where logText and
    // the setup-log search look for them. TMPDIR makes leftovers land in the checked tmp folder.
    const std::vector<std::string> env = {
        "HOME=" + home, "PATH=/usr/local/bin:/usr/bin:/bin", "LANG=C.UTF-8", "TMPDIR=" + tmp + "/",
        "DISPLAY=" + x.Display(), "GDK_GL=disable", "GSETTINGS_BACKEND=memory", "NO_AT_BRIDGE=1",
        "CV_KIT_HOST=gtk", "CV_DEMO_PRODUCT_NAME=" + processName};
    Child run = Spawn({installer}, env, false, dir + "/installer.stderr");
    ASSERT_GT(run.pid, 0);
    int status = 0;
    bool exited = false;
    // Whatever happens below, the installer does not outlive the test.
    struct StopInstaller {
        pid_t pid;
        bool& exited;
        ~StopInstaller() {
            if (exited) return;
            kill(pid, SIGKILL);
            int s = 0;
            waitpid(pid, &s, 0);
        }
    } stopInstaller{run.pid, exited};
    // Reaps the installer without blocking and records its status once; the exited flag also tells
    // the guard not to kill it.
    auto finished = [&] {
        if (!exited && waitpid(run.pid, &status, WNOHANG) == run.pid) exited = true;
        return exited;
    };

    std::string window;
    ASSERT_TRUE(WaitFor(
        [&] {
            // Matches the window by its exact title. Later, only the first window id printed is
            // kept.
            window = RunOut({"xdotool", "search", "--name", "^Lumora Pixelle$"}, env);
            return !window.empty();
        },
        30s))
        << "the installer window did not appear on " << x.Display() << "; windows there: "
        << RunOut({"xdotool", "search", "--name", "."}, env);
    window = window.substr(0, window.find('\n'));
    auto xdo = [&](std::vector<std::string> args) {
        args.insert(args.begin(), "xdotool");
        return RunOut(args, env);
    };
    // Moves the pointer relative to the installer window, then clicks. The pauses give the GUI
    // time to react before the next action.
    auto click = [&](Point p) {
        xdo({"mousemove", "--window", window, std::to_string(p.x), std::to_string(p.y)});
        std::this_thread::sleep_for(150ms);
        xdo({"click", "1"});
        std::this_thread::sleep_for(400ms);
    };
    // Reads the window height from xdotool's "Geometry: WxH" line, or -1 when that line is
    // missing. The pages of the installer differ in height, so the height tells which page is
    // showing.
    auto height = [&] {
        std::smatch m;
        const std::string geometry = xdo({"getwindowgeometry", window});
        return std::regex_search(geometry, m, std::regex("Geometry: (\\d+)x(\\d+)")) ? std::stoi(m[2]) : -1;
    };
    const char* screens = std::getenv("CV_SCREENS_DIR");
    // Pictures are taken with the import command only when CV_SCREENS_DIR is set.
    auto shoot = [&](const std::string& name) {
        if (screens != nullptr) RunOut({"import", "-window", window, std::string(screens) + "/" + name}, env);
    };
    // Rereads every .log file under the installer's data directory on each call, so waits on log
    // lines always see fresh text.
    auto logText = [&] {
        std::string text;
        const std::string logs = home + "/.local/share/CVDownloader";
        if (fs::exists(logs))
            for (const auto& e : fs::recursive_directory_iterator(logs))
                if (e.is_regular_file() && e.path().extension() == ".log") text += ReadFile(e.path().string());
        return text;
    };
    auto logged = [&](const std::string& line) { return logText().find(line) != std::string::npos; };

    ASSERT_TRUE(WaitFor([&] { return height() == 371; }, 10s)) << "front page height " << height();
    std::this_thread::sleep_for(500ms);
    shoot("front_page.png");

    click(at.licence);
    EXPECT_TRUE(WaitFor([&] { return logged("change license box 1"); }, 5s));
    click(at.settings);
    EXPECT_TRUE(WaitFor([&] { return height() == 571; }, 5s)) << "settings panel: height " << height();
    shoot("settings_panel.png");
    click(at.combo);
    shoot("language_list.png");
    click(at.germanItem);
    EXPECT_TRUE(WaitFor([&] { return logged("change langauge to :de"); }, 5s));
    // The folder, typed over the default (the edit selects all on focus).
    const std::string folder = programs + "/Lumora Pixelle";
    click(at.folderEdit);
    // Selects all the text first, so the typed folder replaces the default path instead of adding
    // to it.
    xdo({"key", "ctrl+a"});
    xdo({"type", "--delay", "5", folder});
    std::this_thread::sleep_for(300ms);
    shoot("front_page_german.png");

    // The fault is set before the install click, so the very first download of the package gets a
    // 404.
    if (failFirst) {
        Json::Value fault;
        fault["path"] = "/packages/LumoraPixelle_setup.exe";
        fault["status"] = 404;
        services.SetFault(fault);
    }
    click(at.install);
    EXPECT_TRUE(WaitFor([&] { return height() == 360; }, 10s)) << "running page: height " << height();
    std::this_thread::sleep_for(300ms);
    shoot("running_page.png");
    if (failFirst) {
        std::string box;
        // The failure box is found by its own window title; it may take up to 240 s to appear.
        ASSERT_TRUE(WaitFor(
            [&] {
                box = RunOut({"xdotool", "search", "--name", "^MSGUIDemo$"}, env);
                return !box.empty();
            },
            240s))
            << "no failure box\n" << logText();
        box = box.substr(0, box.find('\n'));
        std::this_thread::sleep_for(500ms);
        if (screens != nullptr) RunOut({"import", "-window", box, std::string(screens) + "/message_box_url_fail.png"}, env);
        // The box's yes button is clicked at its measured position, relative to the box window
        // instead of the installer window.
        xdo({"mousemove", "--window", box, std::to_string(at.boxYes.x), std::to_string(at.boxYes.y)});
        std::this_thread::sleep_for(150ms);
        xdo({"click", "1"});
        ASSERT_TRUE(WaitFor([&] { return logged(" show result page: install fail"); }, 20s)) << logText();
        EXPECT_TRUE(logged(" ShowMsgBox: 8") || logged(" ShowMsgBox: 10") || logged(" ShowMsgBox: 9"));
        std::this_thread::sleep_for(500ms);
        shoot("result_failure.png");
        // The fault is cleared before the retry click, so the second download succeeds.
        services.ClearFault("/packages/LumoraPixelle_setup.exe");
        click(at.retry);
        EXPECT_TRUE(WaitFor([&] { return logged(" User click try again button to retry"); }, 5s));
    }
    // Either the success page or the installer's own exit ends the wait; finished() also records
    // the exit status.
    ASSERT_TRUE(WaitFor([&] { return logged(" show result page: install ok") || finished(); }, 180s))
        << logText();
    std::this_thread::sleep_for(500ms);
    shoot("result_page.png");
    // The start click should end the installer, and it must exit with status 0.
    click(at.startApp);
    ASSERT_TRUE(WaitFor(finished, 120s)) << "the installer did not end after the start click";
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    // The product is installed where the window said and was started.
    const std::string installed = folder + "/" + processName;
    EXPECT_TRUE(fs::exists(installed)) << logText();
    // A file named after the installed program plus ".started" is taken as the sign that the
    // program was started.
    EXPECT_TRUE(WaitFor([&] { return fs::exists(installed + ".started"); }, 10s));

    // The setup log: the silent switches with the folder and the German code.
    std::string setupLog;
    // The setup log is found by its name prefix anywhere under the temporary home; if several
    // match, the last one found is read.
    for (const auto& e : fs::recursive_directory_iterator(home))
        if (e.path().filename().string().rfind("Setup_Lumora Pixelle_", 0) == 0) setupLog = ReadFile(e.path().string());
    EXPECT_NE(setupLog.find("/VERYSILENT"), std::string::npos) << setupLog;
    EXPECT_NE(setupLog.find("/LANG=de"), std::string::npos) << setupLog;
    EXPECT_NE(setupLog.find(folder), std::string::npos) << setupLog;
    EXPECT_TRUE(logged("final install path: " + folder));

    // The step events in their order, then the funnel with the close position.
    std::vector<std::string> hits;
    // Each step event must appear after the one before it: the search for a step starts just past
    // the previous match, and a missing step leaves that position unchanged.
    for (const auto& r : services.RequestsTo("/g/collect")) hits.push_back(UrlDecode(r["query"].asString()));
    size_t from = 0;
    for (const char* step : {"1.Launch", "2.DownStart", "3.Downloading...", "4.DownFinsh", "5.ProgramInstall",
                             "6.ProgramFinsh", "7.ProgramLaunch", "9.StartWindow"}) {
        size_t found = hits.size();
        for (size_t i = from; i < hits.size(); ++i)
            if (hits[i].find(step) != std::string::npos) {
                found = i;
                break;
            }
        EXPECT_LT(found, hits.size()) << "step event " << step << " missing or out of order";
        if (found < hits.size()) from = found + 1;
    }
    std::string funnel;
    // The funnel events only need to appear somewhere in the request bodies; their order is not
    // checked.
    for (const auto& r : services.RequestsTo("/collect")) funnel += r["body"].asString() + "\n";
    for (const char* event : {"ClickToInstall", "PrivacyAgreement", "SetLanguage", "ProgramLaunchManual",
                              "StartWindow", "ClosePosition", "close07"})
        EXPECT_NE(funnel.find(event), std::string::npos) << event;

    // No package and no task-info file left behind.
    for (const auto& e : fs::recursive_directory_iterator(tmp)) {
        if (!e.is_regular_file()) continue;
        const std::string name = e.path().filename().string();
        EXPECT_EQ(name.find("LumoraPixelle_setup"), std::string::npos) << e.path();
    }
    // After a failure, the directory is kept so its logs and files can be inspected.
    if (!::testing::Test::HasFailure()) cvtest::RemoveTree(dir);
}

}  // namespace

// The plain path: one download that succeeds.
TEST(InstallerByClicks, APersonInstallsAndStartsTheDemoProduct) { InstallByClicks(false); }

// The first download fails with a 404, the person answers the failure box, clicks retry, and the
// second attempt installs.
TEST(InstallerByClicks, AFailedDownloadIsAnsweredAndTriedAgain) { InstallByClicks(true); }
