/*
 * Turns one telemetry event into the text the sender takes. BuildFunnelDocument writes a styled
 * JSON object for a funnel event. ChooseMeasurementId picks a GA4 id from the service settings,
 * and BuildGa4Params joins the parameter string of a step event. The functions keep no state and
 * only read the ReportValues, ReportInfo and EventContext they are given, so the caller decides
 * which snapshot of each one an event carries.
 */
#include "telemetry/event_payloads.h"

#include <json/json.h>

#include <algorithm>
#include <cctype>

#include "config/service_settings.h"
#include "util/function_impl.h"

std::string BuildFunnelDocument(const ReportValues& values, const ReportInfo& info, const EventContext& ctx,
                                const std::string& category, const std::string& action,
                                const std::map<std::string, std::string>& params, bool kitEvent) {
    Json::Value doc(Json::objectValue);
    doc["is_new"] = info.isNewToday ? 1 : 0;
    doc["brand"] = "PC";
    doc["model"] = "PC";
    doc["product"] = info.softwareNameUtf8;
    doc["product_version"] = FuntionImpl::ToUtf8(ctx.softwareVersion);
    doc["email"] = "";
    doc["phone"] = "";
    doc["cross_end_id"] = values.fileNameTag;
    doc["rnclid"] = values.fileNameTag;
    doc["source_type"] = "downloader";
    doc["tools_version"] = values.downloaderVersion;
    doc["tools_lang"] = FuntionImpl::GetLanguageCode(ctx.uiLanguage);
    // Example: a kit event gives 2 whatever isToolkit says; otherwise a toolkit gives 1 and
    // anything else gives 0.
    doc["kit_type"] = kitEvent ? 2 : (info.isToolkit ? 1 : 0);
    Json::Value actions(Json::objectValue);
    actions["event_type"] = "event";
    actions["event_category"] = category;
    actions["event_action"] = action;
    // Caller parameters are written after the three fixed members, so a key such as event_action
    // replaces the fixed value; an empty key is skipped.
    for (const auto& [key, value] : params) {
        if (!key.empty()) actions[key] = value;
    }
    doc["actions"] = actions;
    doc["pid"] = info.mainPid;
    Json::StreamWriterBuilder b;
    b["indentation"] = "   ";
    return Json::writeString(b, doc) + "\n";
}

std::string ChooseMeasurementId(const ServiceSettings& services, int department, bool gaTestAccount) {
    std::string id = services.Get("Ga4MeasurementId");
    // The checks run in this order, so the test id overrides the department id: department 2 with
    // the test account on yields Ga4MeasurementIdTest.
    if (department == 2) id = services.Get("Ga4MeasurementIdDept2");
    if (gaTestAccount) id = services.Get("Ga4MeasurementIdTest");
    return id;
}

std::string BuildGa4Params(const ReportValues& values, const ReportInfo& info, const std::string& measurementId,
                           const std::string& category, const std::string& action, const std::string& label) {
    // Only this copy, which goes to GetChannelName, is lower-cased; the URL itself and every other
    // value keep their case.
    std::string lowerUrl = info.downloadUrlUtf8;
    std::transform(lowerUrl.begin(), lowerUrl.end(), lowerUrl.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    // Built as growing strings: a long label or URL is sent whole instead of
    // overrunning a fixed buffer.
    std::string dims = "&ep.cd1=" + values.downloaderVersion + "&ep.cd2=" +
                       FuntionImpl::GetSiteChannelType(info.siteId) + "&ep.cd3=" +
                       FuntionImpl::GetChannelName(info.siteId, lowerUrl) + "&ep.cd4=" + info.softwareNameUtf8 +
                       "&ep.cd5=" + values.uiCountryName + "&ep.cd6=" + values.uiLanguageName + "&ep.cd7=" +
                       values.osLabel + "&ep.cd8=" + std::to_string(info.isToolkit ? 0 : 1);
    // en repeats the action, so the event name always equals cv_action, and the dimensions cd1 to
    // cd8 come after the label.
    return "&tid=" + measurementId + "&ep.cv_productname=Downloader&ep.cv_productversion=" +
           values.downloaderVersion + "&ep.cv_category=" + category + "&ep.cv_action=" + action +
           "&ep.cv_label=" + label + "&en=" + action + dims;
}
