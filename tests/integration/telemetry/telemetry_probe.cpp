// telemetry_probe MODE BASE_URL [COUNT]: drives the process-wide telemetry
// front end and configuration record the way the installer does, against the
// services at BASE_URL, and prints its results on standard output.
//   events     one step and one funnel event; prints both results
//   drain      COUNT step and COUNT funnel events, then WaitThreadForExit
//   query      the configuration query; prints the query URL
//   exception  one package-check exception report; prints the libcurl result
//   dlerror    ReportDownloadError(COUNT, argv[4] == "sub")
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/configure.h"
#include "telemetry/error_report.h"
#include "telemetry/single_user_log.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: telemetry_probe MODE BASE_URL [COUNT]\n");
        return 2;
    }
    std::string mode = argv[1], base = argv[2];
    int count = argc > 3 ? std::atoi(argv[3]) : 1;
    CConfigure& cfg = CConfigure::GetInstance();
    ServiceSettings s;
    s.Set("ConfigQueryUrl", base);
    s.Set("ConfigQueryChinaUrl", base + "/cn");
    s.Set("ConfigQueryTestUrl", base + "/test");
    s.Set("CollectorUrl", base);
    s.Set("CollectorTestUrl", base);
    s.Set("Ga4Url", base);
    s.Set("Ga4MeasurementId", "G-LUMORA0001");
    s.Set("Ga4MeasurementIdDept2", "G-LUMORA0002");
    s.Set("Ga4MeasurementIdTest", "G-LUMORATEST");
    s.Set("ExceptionUrl", base);
    s.Set("ExceptionTestUrl", base + "/test");
    cfg.setServices(s);
    cfg.downloaderId = 490;
    cfg.siteId = 61;
    cfg.languageId = 1033;
    cfg.mainPid = 8442;
    cfg.setSoftwareName("Lumora Pixelle");
    cfg.setConfigSource(2);
    cfg.addDownloadUrl("https://dl.example/LumoraPixelle.exe");

    CSingleUserLog& log = CSingleUserLog::GetInstance();
    log.InitReportInfo(cfg.downloaderId, cfg.siteId, cfg.getSoftwareName(), cfg.getDownloadUrl(), cfg.isToolkit,
                       cfg.mainPid);
    if (mode == "events") {
        int step = log.AddUserLog("Download", "1.Launch", "First");
        int funnel = log.AddUserLog_funnel("StartDownloader", "Start", "ClickToShowTime", "[0~3]s");
        std::printf("step=%d funnel=%d\n", step, funnel);
    } else if (mode == "drain") {
        for (int i = 0; i < count; ++i) {
            log.AddUserLog("Download", "3.Downloading...", std::to_string(i).c_str());
            log.AddUserLog_funnel("Download", "Downloading", "DownloadingType", std::to_string(i));
        }
    } else if (mode == "dlerror") {
        // COUNT is the download result; a fourth argument "sub" marks a sub-program.
        ReportDownloadError(count, argc > 4 && std::string(argv[4]) == "sub");
    } else if (mode == "query") {
        std::printf("result=%d\n", cfg.getDownloadInfoServer(false));
        std::printf("queryUrl=%s\n", cfg.getQueryUrl().c_str());
    } else if (mode == "exception") {
        cfg.setQueryUrl(base + "/queryDownloader?LanguageId=1033&SoftWareID=490&SiteID=61");
        std::string response;
        std::printf("rc=%d\n", SendExceptionReport(ExceptionKind::Md5CheckFail, response));
    } else {
        std::fprintf(stderr, "unknown mode %s\n", mode.c_str());
        return 2;
    }
    log.WaitThreadForExit();
    std::printf("done\n");
    std::fflush(stdout);
    return 0;
}
