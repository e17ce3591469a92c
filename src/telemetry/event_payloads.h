// The texts that CSingleUserLog hands to the telemetry library: the funnel
// document of a funnel event and the GA4 parameter string of a step event.
#pragma once

#include <map>
#include <string>

#include "telemetry/report_values.h"

class ServiceSettings;

// The values of the configuration record read at each event.
struct EventContext {
    std::string softwareVersion;
    int uiLanguage = 0;
    int department = 0;
    bool gaTestAccount = false;
};

// Flat JSON document (styled, keys ascending, line break at the end).
std::string BuildFunnelDocument(const ReportValues& values, const ReportInfo& info, const EventContext& ctx,
                                const std::string& category, const std::string& action,
                                const std::map<std::string, std::string>& params, bool kitEvent);

// Default id; the department-2 id when department is 2; the test id when the
// GATestAccount setting is on (the last match wins).
std::string ChooseMeasurementId(const ServiceSettings& services, int department, bool gaTestAccount);

// "&tid=...&ep.cv_productname=Downloader&...&en=<action>" followed by the
// custom dimensions "&ep.cd1=...&ep.cd8=N". Values are inserted unencoded.
std::string BuildGa4Params(const ReportValues& values, const ReportInfo& info, const std::string& measurementId,
                           const std::string& category, const std::string& action, const std::string& label);
