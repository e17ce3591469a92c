// What the window does about a failed attempt: the package files it deletes
// on request, the count of "too many requests" failures kept in the registry
// store, and the reachability of the download host.
#include <unistd.h>

#include "config/configure.h"
#include "platform/os/registry.h"
#include "telemetry/single_user_log.h"
#include "ui/main_window/install_ui_mainwnd.h"
#include "util/function_impl.h"
#include "util/logging.h"
#include "util/network_ping.h"

namespace {

// The per-product uninstall key in the local-machine registry, under which the failure count is
// kept.
std::string UninstallKey(const std::string& softwareName) {
    return "SoftWare\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\" + softwareName;
}

}  // namespace

// Deletes the downloaded package and its ".xml" file next to it; the results of unlink are
// ignored, so a missing file is not an error.
void InstallUIMainWnd::ClearAPPData() {
    CV_LOG << "clear app data";
    CConfigure& cfg = Cfg();
    const std::string p = cfg.getDownloadFolder() + cfg.getPackageFileName();
    unlink(p.c_str());
    unlink((p + ".xml").c_str());
}

bool InstallUIMainWnd::CountRequestTooMuchTimes() {
    const std::string key = UninstallKey(Cfg().getSoftwareName());
    std::string text;
    int64_t n = 1;
    // A missing or unreadable value counts as the first failure.
    if (cvos::RegistryReadString(cvos::RegistryHive::LocalMachine, key, "RequestTooMuchTimes", text)) {
        n = FuntionImpl::ParseInt64(text) + 1;
        // A stored value that parses negative restarts the count at 1.
        if (n < 1) n = 1;
    }
    const bool written =
        cvos::RegistryWriteString(cvos::RegistryHive::LocalMachine, key, "RequestTooMuchTimes", std::to_string(n));
    if (!written) CV_LOG << " could not store RequestTooMuchTimes " << n << " under " << key;
    return written;
}

int InstallUIMainWnd::PingUrlAndReport() {
    const std::string url = Cfg().getCurrentDownloadUrl();
    if (url.empty()) return -11;
    // The host is cut out around its first dot: b is the first '/' after that dot and c the last
    // '/' before it, so the host is the text between c and b.
    const size_t a = url.find('.');
    if (a == std::string::npos) return -12;
    const size_t b = url.find('/', a);
    if (b == std::string::npos) return -13;
    const size_t c = url.rfind('/', a == 0 ? 0 : a - 1);
    // The search for c starts just before the dot, so c is always before a when found; a dot at
    // position 0 leaves no room for a host.
    if (c == std::string::npos || c >= a) return -14;
    const std::string host = url.substr(c + 1, b - c - 1);
    if (host.empty()) return -15;
    const int ms = FuntionImpl::PingUrl(host, 5);
    CV_LOG << " PingUrl result is " << ms;
    // Results below 1 are reported as the raw number; others are passed to the range label with a
    // step of 100 and the unit "ms".
    const std::string value = ms < 1 ? std::to_string(ms) : FuntionImpl::MakeRangeLabel(ms, 100, "ms");
    CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "DownFail", "DownFailTyoy", value, false, false);
    return 0;
}
