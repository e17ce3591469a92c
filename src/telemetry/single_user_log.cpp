/*
 * Provides the process-wide CSingleUserLog singleton as a thin shell over one UserLogEngine. The
 * constructor passes the service endpoints to the telemetry library, computes the ReportValues and
 * creates the sender, which the engine then owns and releases. Every public call forwards to the
 * engine. The short AddUserLog and the single-pair AddUserLog_funnel only reshape their arguments
 * into the full forms.
 */
#include "telemetry/single_user_log.h"

#include "config/configure.h"
#include "telemetry/user_log_engine.h"
#include "util/function_impl.h"
#include "web_log.h"
#include "weblog_endpoints.h"

namespace {

// The telemetry library reads no configuration of its own: hand it the
// endpoints of configure/services.xml.
void PassEndpointsToLibrary() {
    // Each key/value pair of the services configuration is handed over as an endpoint.
    for (const auto& [key, value] : CConfigure::GetInstance().services().All()) weblog::SetEndpoint(key, value);
}

}  // namespace

struct CSingleUserLog::Impl {
    explicit Impl(UserLogEngine::Options o) : engine(std::move(o)) {}
    UserLogEngine engine;
};

CSingleUserLog& CSingleUserLog::GetInstance() {
    // A function-local static: it is built on the first call and destroyed at process exit, which
    // runs ~CSingleUserLog and so the engine's destructor.
    static CSingleUserLog instance;
    return instance;
}

CSingleUserLog::CSingleUserLog() {
    // Endpoints reach the library before the sender object is created.
    PassEndpointsToLibrary();
    UserLogEngine::Options o;
    o.config = &CConfigure::GetInstance();
    o.debugSettingsPath = FuntionImpl::DebugSettingsPath();
    o.values = ComputeReportValues();
    o.sender = CreateExportObj();
    // The engine's destructor releases the sender through DestroyExportObj rather than delete.
    o.destroySender = &DestroyExportObj;
    impl_ = new Impl(std::move(o));
}

CSingleUserLog::~CSingleUserLog() { delete impl_; }

void CSingleUserLog::InitReportInfo(int32_t downloaderId, int32_t siteId, const std::string& softwareNameUtf8,
                                    const std::string& downloadUrlUtf8, bool isToolkit, int32_t mainPid) {
    // Endpoints are handed over again here, so the services values current at this call reach the
    // library.
    PassEndpointsToLibrary();
    impl_->engine.InitReportInfo(downloaderId, siteId, softwareNameUtf8, downloadUrlUtf8, isToolkit, mainPid);
}

int CSingleUserLog::AddUserLog(int tag1, const char* action, bool bWait, int tag2, const char* extra,
                               const char* label, const char* category) {
    return impl_->engine.AddUserLog(tag1, action, bWait, tag2, extra, label, category);
}

int CSingleUserLog::AddUserLog(const char* category, const char* action, const char* label, bool bWait) {
    // The short form leaves tag1 and tag2 at 0 and passes a null extra, which the engine stores as
    // an empty text1.
    return AddUserLog(0, action, bWait, 0, nullptr, label, category);
}

int CSingleUserLog::AddUserLog_funnel(const std::string& category, const std::string& action,
                                      const std::map<std::string, std::string>& params, bool bWait, bool kitEvent) {
    return impl_->engine.AddUserLog_funnel(category, action, params, bWait, kitEvent);
}

int CSingleUserLog::AddUserLog_funnel(const std::string& category, const std::string& action, const std::string& key,
                                      const std::string& value, bool bWait, bool kitEvent) {
    // One key/value pair becomes a one-entry map; an empty key is later skipped by
    // BuildFunnelDocument, leaving only the fixed actions members.
    return AddUserLog_funnel(category, action, std::map<std::string, std::string>{{key, value}}, bWait, kitEvent);
}

bool CSingleUserLog::WaitThreadForExit() { return impl_->engine.WaitThreadForExit(); }
