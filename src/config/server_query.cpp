// The configuration-service query (getDownloadInfoServer) and the application
// of its reply to the record (readDownloadInfoFromServer).
#include "config/server_query.h"

#include <tinyxml2.h>

#include <cstdio>
#include <memory>
#include <mutex>

#include "config/configure.h"
#include "download/libcurl_tool.h"
#include "platform/os/thread.h"
#include "telemetry/single_user_log.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace configquery {
namespace {
// Each of the three functions below holds this lock, so a replacement of g_facts never overlaps a
// read of it.
std::mutex g_factsLock;  // guards g_facts
// Null means this machine's own facts. SetOsFacts installs a copy that CurrentOsFacts returns
// until ResetOsFacts clears it again.
std::unique_ptr<OsFacts> g_facts;
}  // namespace

// Returns a copy, so the caller can use it after the lock is released. The default table only
// wraps the real queries; they run when PackageTypeSuffix calls them.
OsFacts CurrentOsFacts() {
    std::lock_guard<std::mutex> g(g_factsLock);
    if (g_facts) return *g_facts;
    return OsFacts{[] { return FuntionImpl::IsWow64(); },
                   [] {
                       // If GetOsVersionName leaves v unchanged, 0 is returned, and
                       // PackageTypeSuffix treats that as below 10.0.
                       float v = 0;
                       FuntionImpl::GetOsVersionName(v);
                       return v;
                   }};
}

void SetOsFacts(const OsFacts& facts) {
    std::lock_guard<std::mutex> g(g_factsLock);
    g_facts = std::make_unique<OsFacts>(facts);
}

void ResetOsFacts() {
    std::lock_guard<std::mutex> g(g_factsLock);
    g_facts.reset();
}

// The department is tested first, and a function is called only when its department matches and it
// is non-empty. For example, department 2 with osVersion returning 6.3 gives "&package_type=5",
// and department 3 always gives "".
std::string PackageTypeSuffix(int department, const OsFacts& facts) {
    if (department == 1 && facts.isWow64 && facts.isWow64()) return "&package_type=2";
    if (department == 2 && facts.osVersion && facts.osVersion() < 10.0f) return "&package_type=5";
    return {};
}

// hostTag is written on every path. The test environment is checked before the China site, so a
// test run on a China site still uses ConfigQueryTestUrl. A key missing from the services file
// yields an empty base.
std::string QueryEndpoint(const CConfigure& config, bool testEnv, std::string& hostTag) {
    if (testEnv) {
        hostTag = "cn";
        return config.services().Get("ConfigQueryTestUrl");
    }
    if (config.isChinaSite()) {
        hostTag = "cn";
        return config.services().Get("ConfigQueryChinaUrl");
    }
    hostTag = "com";
    return config.services().Get("ConfigQueryUrl");
}

std::string BuildQueryUrl(const std::string& base, int languageId, int downloaderId, int siteId,
                          const std::string& suffix) {
    char buf[160];
    std::snprintf(buf, sizeof buf, "/queryDownloader?LanguageId=%d&SoftWareID=%d&SiteID=%d", languageId,
                  downloaderId, siteId);
    return base + buf + suffix;
}

// The close tag is searched only after the open tag, so an earlier stray close tag is ignored. The
// first pair is kept and the text around it is dropped: "x<Downloader>a</Downloader>y" gives
// "<Downloader>a</Downloader>".
std::string CutDownloaderElement(const std::string& reply) {
    static const std::string open = "<Downloader>";
    static const std::string close = "</Downloader>";
    auto start = reply.find(open);
    if (start == std::string::npos) return {};
    auto end = reply.find(close, start + open.size());
    if (end == std::string::npos) return {};
    // The length runs from start to end plus the close tag's size, so the whole closing tag is
    // part of the result.
    return reply.substr(start, end + close.size() - start);
}

}  // namespace configquery

// Builds the query URL and records it with setQueryUrl, then fetches it in one blocking GET. It
// reports resolve and time-out failures and the elapsed seconds to telemetry, and applies the
// reply only while the config source is 2. Returns 1 when the reply held a complete Downloader
// element, otherwise 0. The sync flag changes only log text and telemetry names.
int CConfigure::getDownloadInfoServer(bool sync) {
    std::string suffix = configquery::PackageTypeSuffix(department, configquery::CurrentOsFacts());
    std::string hostTag;
    std::string base = configquery::QueryEndpoint(*this, FuntionImpl::IsTestEnv(), hostTag);
    std::string url = configquery::BuildQueryUrl(base, languageId, downloaderId, siteId, suffix);
    setQueryUrl(url);

    const char* mode = sync ? "Sync" : "Async";
    CV_LOG << " GetDownloaderInfo(" << mode << ")...";
    uint32_t started = cvos::GetTickCount();
    std::string reply;
    int rc = 0;
    {
        // The tool lives only for the request, so its curl handle is released before the reply is
        // logged and parsed.
        auto tool = std::make_unique<CLibcurlTool>();
        rc = tool->httpGet(url, reply, false);
    }
    CSingleUserLog& telemetry = CSingleUserLog::GetInstance();
    // Only these two curl codes produce a flow-error report; every other failure is only logged.
    const char* code = rc == CURLE_COULDNT_RESOLVE_HOST ? "DL003" : (rc == CURLE_OPERATION_TIMEDOUT ? "DL002" : nullptr);
    if (code) {
        telemetry.AddUserLog("Other", "FlowError", code, false);
        telemetry.AddUserLog_funnel("ErrorReporting", "Error", "MainErrorType", code, false, false);
    }
    CV_LOG << " getDownloadInfoXml: LanguageId=" << languageId << "&SoftWareID=" << downloaderId
           << "&SiteID=" << siteId << "  package=" << suffix;
    // The unsigned subtraction stays correct across a tick-counter wrap. The division truncates,
    // so 2999 ms counts as 2 s.
    int seconds = static_cast<int>((cvos::GetTickCount() - started) / 1000);
    CV_LOG << " GetDownloaderInfo(" << mode << ", " << hostTag << ") return " << rc << ", len=" << reply.size();
    telemetry.AddUserLog("Other", sync ? "SyncGetCbsTime" : "AsyncGetCbsTime", std::to_string(seconds).c_str(),
                         false);
    telemetry.AddUserLog_funnel("StartDownloader", "ObtainDownloaderTime", "DownloaderTimeInterval",
                                FuntionImpl::MakeRangeLabel(seconds, 3, "s"), false, false);

    std::string element = configquery::CutDownloaderElement(reply);
    if (element.empty()) {
        CV_LOG << " GetDownloaderInfo(" << mode << "): the reply holds no complete Downloader element";
        return 0;
    }
    // The reply is checked for an element even when it will not be applied.
    // readDownloadInfoFromServer then sets the source to 1.
    if (getConfigSource() == 2) readDownloadInfoFromServer(element);
    return 1;
}

// Parses the element and copies each known child's non-empty text into the record; unknown or
// empty children are skipped. It marks the source as 1 whether or not parsing succeeded, and
// returns 1 for any non-empty input.
int CConfigure::readDownloadInfoFromServer(const std::string& xml) {
    if (xml.empty()) return 0;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.c_str(), xml.size()) == tinyxml2::XML_SUCCESS && doc.RootElement()) {
        CV_LOG << "load srever xml cfg success";
        std::string downloadUrl, extraUrl;
        // Only direct children of the root are read. A later child with the same name overwrites
        // the earlier value.
        for (auto* e = doc.RootElement()->FirstChildElement(); e; e = e->NextSiblingElement()) {
            std::string name = e->Name() ? e->Name() : "";
            std::string text = e->GetText() ? e->GetText() : "";
            if (name.empty() || text.empty()) continue;
            if (name == "Software_name") setSoftwareName(text);
            else if (name == "Software_version") setSoftwareVersion(text);
            else if (name == "Process_name") setProcessName(text);
            else if (name == "Download_url") downloadUrl = text;
            else if (name == "Extra_download_url") extraUrl = text;
            else if (name == "Md5") setMd5(text);
            else if (name == "Filesize") setFileSize(FuntionImpl::ParseInt64(text));
            else if (name == "Md5_extra") setMd5Extra(text);
        }
        // The URLs are added after the loop with the main one first, so their order does not
        // depend on the child order. An extra URL equal to the main one is not added a second
        // time.
        if (!downloadUrl.empty()) addDownloadUrl(downloadUrl);
        if (!extraUrl.empty() && extraUrl != downloadUrl) addDownloadUrl(extraUrl);
    } else {
        CV_LOG << "load srever xml cfg fail: " << doc.ErrorStr() << "; the configured values stay";
    }
    // Both branches reach this line, so a malformed reply also changes the source to 1.
    setConfigSource(1);
    return 1;
}
