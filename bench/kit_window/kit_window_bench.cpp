// Start-up and CPU cost of the kit's main window under a real X server.
//
//   xvfb-run -a -s "-screen 0 1280x1024x24" kit_window_bench [SKIN_DIR] [SECONDS]
//
// 1. First frame: the bench starts itself again as a child process and the
//    child reports the time from just before its start to the end of the
//    first paint of the installer's main form (the skin read from SKIN_DIR).
// 2. Idle: the front page shown and nothing moving, for SECONDS.
// 3. Sliding: the running page with the carousel sliding back to back
//    (15 steps of 43 pixels every 20 ms, as the carousel does) and the
//    progress highlight running, for SECONDS.
// CPU is user + system time of this process and of the X server, as a
// percentage of one core over the wall time.
#include <dirent.h>
#include <glib.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/host/host.h"
#include "platform/kit/kit.h"
#include "ui/controls/control_ex.h"

extern char** environ;

namespace {

int64_t NowNs() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<int64_t>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

class BenchWindow : public cvkit::WindowImplBase {
public:
    std::string GetSkinFile() override { return "InstallMainWnd.xml"; }
    std::string GetWindowClassName() const override { return "KIT_BENCH"; }
    void OnHostPaint(cairo_t* cr, const cvkit::RECT& rc) override {
        cvkit::WindowImplBase::OnHostPaint(cr, rc);
        if (firstPaintNs == 0) firstPaintNs = NowNs();
        ++paints;
    }
    cvkit::CPaintManagerUI& PM() { return m_PaintManager; }
    int64_t firstPaintNs = 0;
    long paints = 0;
};

// Slides the pages of "hor_banner" the way the carousel does, back to back.
class Slider : public cvkit::CControlUI {
public:
    explicit Slider(cvkit::CContainerUI* banner) : banner_(banner) {}
    void DoEvent(cvkit::TEventUI& e) override {
        if (e.Type != cvkit::UIEVENT_TIMER || e.wParam != 6375) return;
        if (remaining_ == 0) {
            // Start a new slide: the second page enters from the right.
            remaining_ = 650;
            cvkit::RECT base = banner_->GetPos();
            for (int i = 0; i < banner_->GetCount() && i < 2; ++i) {
                banner_->GetItemAt(i)->SetPos({base.left + 650 * i, base.top, base.left + 650 * (i + 1), base.bottom});
            }
        }
        const int step = std::min(remaining_, 650 / 15);
        remaining_ -= step;
        for (int i = 0; i < banner_->GetCount() && i < 2; ++i) {
            cvkit::RECT r = banner_->GetItemAt(i)->GetPos();
            r.left -= step;
            r.right -= step;
            banner_->GetItemAt(i)->SetPos(r, true);
        }
        banner_->Invalidate();
        ++ticks;
    }
    long ticks = 0;

private:
    cvkit::CContainerUI* banner_;
    int remaining_ = 0;
};

// Ticks of CPU (user + system) of a process, from /proc.
long long ProcessTicks(pid_t pid) {
    std::ifstream f("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(f, line);
    const size_t close = line.rfind(')');
    if (close == std::string::npos) return -1;
    std::istringstream rest(line.substr(close + 2));
    std::string field;
    long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && rest >> field; ++i) {
        if (i == 14) utime = std::atoll(field.c_str());
        if (i == 15) stime = std::atoll(field.c_str());
    }
    return utime + stime;
}

// The X server of $DISPLAY (an Xvfb started by xvfb-run), or 0.
pid_t FindXServer() {
    const char* display = std::getenv("DISPLAY");
    if (display == nullptr) return 0;
    std::string want = display;
    DIR* dir = opendir("/proc");
    if (dir == nullptr) return 0;
    pid_t found = 0;
    while (dirent* e = readdir(dir)) {
        const pid_t pid = std::atoi(e->d_name);
        if (pid <= 0) continue;
        std::ifstream f(std::string("/proc/") + e->d_name + "/cmdline");
        std::string cmd((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
        std::vector<std::string> args;
        std::string cur;
        for (char c : cmd) {
            if (c == '\0') {
                args.push_back(cur);
                cur.clear();
            } else {
                cur += c;
            }
        }
        if (args.size() < 2 || args[0].find("Xvfb") == std::string::npos) continue;
        for (const auto& a : args) {
            if (a == want) found = pid;
        }
    }
    closedir(dir);
    return found;
}

void RunFor(int ms) {
    const int64_t end = NowNs() + static_cast<int64_t>(ms) * 1000000;
    while (NowNs() < end) g_main_context_iteration(nullptr, FALSE), g_usleep(500);
}

// Runs the loop for seconds and returns the CPU percentage of this process
// and of the X server.
void Measure(const char* label, int seconds, pid_t xserver) {
    const long hz = sysconf(_SC_CLK_TCK);
    const long long selfBefore = ProcessTicks(getpid());
    const long long xBefore = xserver > 0 ? ProcessTicks(xserver) : 0;
    const int64_t t0 = NowNs();
    // Block in the loop like the installer does (no busy polling).
    GMainLoop* loop = g_main_loop_new(nullptr, FALSE);
    g_timeout_add(seconds * 1000, [](gpointer l) -> gboolean {
        g_main_loop_quit(static_cast<GMainLoop*>(l));
        return G_SOURCE_REMOVE;
    }, loop);
    g_main_loop_run(loop);
    g_main_loop_unref(loop);
    const double wall = (NowNs() - t0) / 1e9;
    const double self = (ProcessTicks(getpid()) - selfBefore) / static_cast<double>(hz) / wall * 100;
    const double x = xserver > 0 ? (ProcessTicks(xserver) - xBefore) / static_cast<double>(hz) / wall * 100 : -1;
    std::printf("%-8s %5.1f s  process %5.1f %%  X server %5.1f %%  together %5.1f %%\n", label, wall, self, x,
                self + (x > 0 ? x : 0));
}

int Child(const std::string& skin, int64_t startNs, int seconds) {
    const int64_t mainNs = NowNs();
    cvhost::InitHost(cvhost::HostKind::Gtk);
    const int64_t hostNs = NowNs();
    cvkit::CPaintManagerUI::SetResourcePath(skin);
    cvui::RegisterCustomControls();
    auto* wnd = new BenchWindow;
    wnd->Create(nullptr, "Lumora Pixelle", 0, 0, 0, 0, 600, 400);
    const int64_t createdNs = NowNs();
    wnd->ResizeClient(650, 371);
    wnd->CenterWindow();
    wnd->ShowWindow(true, true);
    while (wnd->firstPaintNs == 0) g_main_context_iteration(nullptr, TRUE);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const double cpuMs = (usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) * 1e3 +
                         (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e3;
    std::printf("first frame %6.1f ms after the process started; CPU used by then %6.1f ms "
                "(exec and loading %.1f, host %.1f, form %.1f, layout and paint %.1f ms wall)\n",
                (wnd->firstPaintNs - startNs) / 1e6, cpuMs, (mainNs - startNs) / 1e6, (hostNs - mainNs) / 1e6,
                (createdNs - hostNs) / 1e6, (wnd->firstPaintNs - createdNs) / 1e6);
    std::fflush(stdout);
    if (seconds <= 0) return 0;

    const pid_t xserver = FindXServer();
    RunFor(500);
    const long idlePaintsBefore = wnd->paints;
    Measure("idle", seconds, xserver);
    std::printf("         paints while idle: %ld\n", wnd->paints - idlePaintsBefore);

    // The running page: carousel sliding and the progress highlight.
    static_cast<cvkit::CTabLayoutUI*>(wnd->PM().FindControl("main_tablayout"))->SelectItem(1);
    wnd->ResizeClient(650, 360);
    auto* bar = static_cast<cvkit::CProgressUI*>(wnd->PM().FindControl("install_progress"));
    bar->SetValue(40);
    auto* banner = static_cast<cvkit::CContainerUI*>(wnd->PM().FindControl("hor_banner"));
    RunFor(300);
    Slider slider(banner);
    slider.SetManager(&wnd->PM(), nullptr, false);
    wnd->PM().SetTimer(&slider, 6375, 20);
    Measure("sliding", seconds, xserver);
    std::printf("         slide ticks: %ld\n", slider.ticks);
    wnd->PM().KillTimer(&slider);
    wnd->DestroyWindow();
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 5 && std::strcmp(argv[1], "--child") == 0) {
        return Child(argv[2], std::atoll(argv[3]), std::atoi(argv[4]));
    }
    const std::string skin = argc > 1 ? argv[1] : std::string(CV_SOURCE_DIR) + "/res/skin";
    const std::string seconds = argc > 2 ? argv[2] : "5";
    setenv("GDK_GL", "disable", 1);
    setenv("NO_AT_BRIDGE", "1", 0);
    setenv("GSETTINGS_BACKEND", "memory", 0);
    // Several cold starts: the first is slowed by cold file caches.
    for (int run = 0; run < 5; ++run) {
        const std::string start = std::to_string(NowNs());
        const std::string secs = run == 4 ? seconds : "0";
        char* args[] = {argv[0], const_cast<char*>("--child"), const_cast<char*>(skin.c_str()),
                        const_cast<char*>(start.c_str()), const_cast<char*>(secs.c_str()), nullptr};
        pid_t pid = 0;
        if (posix_spawn(&pid, "/proc/self/exe", nullptr, nullptr, args, environ) != 0) {
            std::perror("posix_spawn");
            return 1;
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    return 0;
}
