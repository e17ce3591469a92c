// cv-fetch: downloads one URL into one file with the installer's download
// engine and prints the result. Used by the resume test (which kills it) and
// by the benchmark.
//   cv-fetch URL OUT [--threads N] [--no-size-check] [--log FILE] [--md5 HEX]
// Exit code: the download's result (1 = complete); with --md5, 20 when the
// finished file's digest differs.
#include <curl/curl.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "download/download_impl.h"
#include "util/logging.h"

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: %s URL OUT [--threads N] [--no-size-check] [--log FILE] [--md5 HEX]\n", argv[0]);
        return 2;
    }
    const std::string url = argv[1];
    const std::string out = argv[2];
    int threads = 0;
    bool sizeCheck = true;
    std::string logFile = out + ".log";
    std::string md5;
    for (int i = 3; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--threads" && i + 1 < argc) threads = std::atoi(argv[++i]);
        else if (a == "--no-size-check") sizeCheck = false;
        else if (a == "--log" && i + 1 < argc) logFile = argv[++i];
        else if (a == "--md5" && i + 1 < argc) md5 = argv[++i];
        else {
            std::fprintf(stderr, "unknown argument: %s\n", a.c_str());
            return 2;
        }
    }
    cvlog::ConfigureDefaultLogger(logFile);
    el::Loggers::reconfigureLogger("default", el::ConfigurationType::ToStandardOutput, "false");
    curl_global_init(CURL_GLOBAL_DEFAULT);

    CDownLoadImpl impl;
    impl.setThreadCount(threads);
    std::string cdn;
    const auto began = std::chrono::steady_clock::now();
    const int result = impl.SuperDownloadFile(url, out, cdn, false, sizeCheck);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    std::printf("result=%d seconds=%.3f cdn=%s\n", result, seconds, cdn.c_str());
    int code = result;
    if (result == DownloadSuccess && !md5.empty() && impl.checkMD5(out, md5, "", "") != 1) {
        std::printf("md5 mismatch\n");
        code = 20;
    }
    std::fflush(stdout);
    curl_global_cleanup();
    // Leave without running static destructors: the telemetry front end would
    // otherwise wait to empty queues that nobody collects here.
    std::_Exit(code);
}
