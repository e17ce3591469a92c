// The C exports of the telemetry library.
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <new>
#include <string>
#include <thread>

#include "web_log.h"

namespace {

struct NsisArgs {
    int32_t opId = 0, softwareId = 0, languageId = 0, siteId = 0;
};

std::mutex g_nsisLock;  // guards g_nsisArgs and g_nsisLog
NsisArgs g_nsisArgs;
// The object made by the last NSISLog call. Objects of earlier calls stay
// alive too (their report threads may still use them); they live until the
// process ends.
WebLog* g_nsisLog = nullptr;

void NsisReport(WebLog* log, NsisArgs a) {
    bool known = false;
    for (int i = 0; i < 3 && !known; ++i) known = log->GetUserIdentity(nullptr, nullptr) == 0;
    if (!known) return;
    log->AddUserLog(a.opId, 1, "", a.softwareId, a.languageId, a.siteId, "", "", 0, 0);
}

}  // namespace

extern "C" {

__attribute__((visibility("default"))) IWebLog* CreateExportObj() {
    return new (std::nothrow) WebLog();
}

__attribute__((visibility("default"))) void DestroyExportObj(IWebLog* p) { delete p; }

__attribute__((visibility("default"))) int32_t NSISLog(int32_t opId, int32_t softwareId, int32_t languageId,
                                                       int32_t siteId) {
    WebLog* log = nullptr;
    NsisArgs a;
    {
        std::lock_guard<std::mutex> g(g_nsisLock);
        g_nsisArgs = NsisArgs{opId, softwareId, languageId, siteId};
        a = g_nsisArgs;
        log = new (std::nothrow) WebLog();
        if (!log) return 0;
        g_nsisLog = log;
    }
    try {
        std::thread(NsisReport, log, a).detach();
    } catch (...) {
    }
    return 0;
}

}  // extern "C"
