// telemetry_producer_bench: the time a caller spends in AddUserLog and
// AddUserLog_funnel (bWait false) while the collector and the GA4 endpoint
// are healthy, stalled for 3 s per request, or not listening at all.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "config/configure.h"
#include "maker_services.h"
#include "telemetry/user_log_engine.h"
#include "web_log.h"
#include "weblog_endpoints.h"

using namespace std::chrono;

namespace {

// Points every endpoint key at the same base URL, so collector and analytics sends all go to the
// local service, or later to a port nothing serves.
void Point(const std::string& base) {
    for (const char* key : {"CollectorUrl", "CollectorTestUrl", "Ga4Url"}) weblog::SetEndpoint(key, base);
}

// Each run builds a fresh engine whose debug settings path and temp folder lie under dir, then
// times 400 calls, alternating 200 of each entry point.
void Measure(const char* name, const std::string& dir) {
    CConfigure config;
    UserLogEngine::Options o;
    o.config = &config;
    o.debugSettingsPath = dir + "/none.cfg";
    o.values.tempFolder = dir + "/";
    o.sender = new WebLog();
    UserLogEngine engine(std::move(o));
    engine.InitReportInfo(490, 61, "Bench", "", false, 1);
    std::vector<double> us;
    for (int i = 0; i < 400; ++i) {
        auto t0 = steady_clock::now();
        if (i % 2)
            engine.AddUserLog("Download", "3.Downloading...", "bench", false);
        else
            engine.AddUserLog_funnel("Download", "Downloading", "DownloadingType", "bench", false, false);
        // Only the call itself is timed; the 2 ms pause after it is left out of the sample.
        us.push_back(duration<double, std::micro>(steady_clock::now() - t0).count());
        std::this_thread::sleep_for(milliseconds(2));
    }
    std::sort(us.begin(), us.end());
    // After sorting, indices size/2 and size*99/100 give p50 and p99: with 400 samples, elements
    // 200 and 396.
    std::printf("%-28s calls=%zu  p50=%.1f us  p99=%.1f us  max=%.1f us\n", name, us.size(), us[us.size() / 2],
                us[us.size() * 99 / 100], us.back());
    engine.WaitThreadForExit(milliseconds(1));  // do not wait for the stalled sends
}

}  // namespace

int main() {
    std::string dir = cvtest::MakeTempDir("telbench");
    cvtest::MakerServices svc(dir + "/svc");
    if (!svc.Running()) {
        std::fprintf(stderr, "cv-maker-services did not start\n");
        return 1;
    }
    Point(svc.BaseUrl());
    Measure("collector healthy", dir);
    // Both collect paths stall 3 s per request, so sends through either hang during the next
    // Measure until Reset clears the faults.
    for (const char* path : {"/collect", "/g/collect"}) {
        Json::Value stall;
        stall["path"] = path;
        stall["stall"] = 3;
        svc.SetFault(stall);
    }
    Measure("collector stalled (3 s)", dir);
    svc.Reset();
    Point("http://127.0.0.1:1");
    Measure("collector down", dir);
    cvtest::RemoveTree(dir);
    return 0;
}
