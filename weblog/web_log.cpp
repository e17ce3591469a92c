// WebLog: construction and the operations of the legacy log service, the
// geolocation lookup behind it and the ticket service.
#include "web_log.h"

#include <curl/curl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "machine_identity.h"
#include "util/logging.h"
#include "weblog_endpoints.h"

namespace {

// Milliseconds of the monotonic clock cut to 32 bits, so the value wraps about every 49.7 days;
// unsigned subtraction of two ticks still gives the elapsed time across one wrap.
uint32_t TickNow() {
    using namespace std::chrono;
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

// Zero-pads to eight characters as the legacy service ids are sent: 42 becomes "00000042", and a
// negative value keeps its sign inside the width, so -5 gives "-0000005".
std::string Pad8(int32_t v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%08d", v);
    return buf;
}

// A null C string becomes empty text, so the query builders can concatenate optional arguments
// without checks.
std::string Text(const char* s) { return s ? std::string(s) : std::string(); }

// Query values are escaped: a blank or "&" in an e-mail, a country name or a
// report text would otherwise break the request line or its parameters.
std::string Escape(const std::string& s) {
    // curl_escape returns a buffer owned by the caller, which the curl_free deleter releases on
    // every path; a null result becomes "".
    std::unique_ptr<char, void (*)(void*)> out(curl_escape(s.c_str(), static_cast<int>(s.size())), &curl_free);
    return out ? std::string(out.get()) : std::string();
}

// libcurl write callback: it appends each chunk to the string given through CURLOPT_WRITEDATA and
// returns the full byte count, because a smaller return makes libcurl abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// On an all-whitespace text the first erase clears everything, find_last_not_of then gives npos,
// and erase(0) leaves "".
std::string Trim(std::string s) {
    const char* ws = " \t\r\n";
    s.erase(0, s.find_first_not_of(ws));
    auto end = s.find_last_not_of(ws);
    s.erase(end == std::string::npos ? 0 : end + 1);
    return s;
}

// Commas inside double quotes do not split, quote characters are dropped, and CR and LF are
// skipped: a,"b,c",d gives "a", "b,c", "d". An empty line yields one empty field, and a trailing
// comma yields a trailing empty field.
std::vector<std::string> SplitCsv(const std::string& line) {
    std::vector<std::string> out;
    std::string cur;
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            out.push_back(cur);
            cur.clear();
        } else if (c != '\r' && c != '\n') {
            cur += c;
        }
    }
    out.push_back(cur);
    return out;
}

}  // namespace

// If getcwd fails, workingFolder_ stays empty and every path built from it starts at "/".
// creationTick_ is the zero point of the UseTime that AddUserLog sends.
WebLog::WebLog() {
    char cwd[4096];
    if (getcwd(cwd, sizeof cwd)) workingFolder_ = cwd;
    logFilePath_ = workingFolder_ + "/Logs/SoftwareLog.log";  // the library's own lines are discarded
    serviceBase_ = weblog::Endpoint("LegacyLogServiceUrl");
    creationTick_ = TickNow();
}

// Joins by plain concatenation; every call in this file passes a path that begins with "/".
std::string WebLog::legacyUrl(const std::string& pathAndQuery) const { return serviceBase_ + pathAndQuery; }

// Each call makes its own easy handle and header list, freed by the unique_ptr deleters on every
// return, so no connection is kept between calls.
int WebLog::legacyGet(const std::string& url, std::string* reply) {
    std::unique_ptr<CURL, void (*)(CURL*)> curl(curl_easy_init(), &curl_easy_cleanup);
    if (!curl) return -1;
    CURL* c = curl.get();
    std::string agent = "Agent" + std::to_string(TickNow());
    curl_slist* raw = nullptr;
    raw = curl_slist_append(raw, "Accept: */*");
    raw = curl_slist_append(raw, "Accept-Language: zh-cn");
    raw = curl_slist_append(raw, "Accept-Encoding: gzip, deflate");
    raw = curl_slist_append(raw, "User-Agent: Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.1; SV1)");
    std::unique_ptr<curl_slist, void (*)(curl_slist*)> headers(raw, &curl_slist_free_all);
    std::string body;
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_USERAGENT, agent.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    // Besides sending the header, this makes libcurl decode gzip or deflate bodies, so the reply
    // holds plain text.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "gzip, deflate");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, 6000L);
    // The receive time-out: a reply that stalls for 6 s fails.
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, 6L);
    // Keeps libcurl from using signals for its time-outs, which matters when the call runs outside
    // the main thread.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    CURLcode rc = curl_easy_perform(c);
    // status stays 0 unless the transfer succeeded, so a transport error and any status other than
    // 200 both give -1; the reply is left untouched on failure.
    long status = 0;
    if (rc == CURLE_OK) curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    if (rc != CURLE_OK || status != 200) return -1;
    if (reply) reply->append(body);
    return 0;
}

// The base file is fetched at most three times per call. The first successful download sets
// serviceBasePublished_ even when its text holds no "http", so no later call downloads it again;
// if all three attempts fail, the next call retries. A trimmed text containing "http" replaces the
// base.
bool WebLog::ensureServiceBase() {
    if (!serviceBasePublished_) {
        std::string fileUrl = weblog::Endpoint("LegacyLogBaseFileUrl");
        for (int i = 0; i < 3 && !fileUrl.empty(); ++i) {
            std::string text;
            if (legacyGet(fileUrl, &text) != 0) continue;
            serviceBasePublished_ = true;
            text = Trim(text);
            if (text.find("http") != std::string::npos) serviceBase_ = text;
            break;
        }
        // Covers an endpoint set after construction, when the constructor read an empty base.
        if (serviceBase_.empty()) serviceBase_ = weblog::Endpoint("LegacyLogServiceUrl");
    }
    return !serviceBase_.empty();
}

// The id and key are fetched once per object and then served from the cache. machineId_ is shared
// with SoftDataReport, so whichever runs first computes it. The outputs are written only on
// success, and either may be null.
int WebLog::GetUserIdentity(std::string* userId, std::string* userKey) {
    if (!ensureServiceBase()) return -1;
    if (userId_.empty() || userKey_.empty()) {
        if (machineId_.empty()) machineId_ = weblog::MachineUid();
        std::string reply;
        if (legacyGet(legacyUrl("/GetUserId?MachineCode=" + Escape(machineId_)), &reply) != 0) return -1;
        // Reply: "USER_ID=<id>&USER_KEY=<key>".
        std::string id, key;
        std::istringstream in(Trim(reply));
        std::string pair;
        // "USER_ID=12&USER_KEY=ab" gives id "12" and key "ab". Pairs without "=" are skipped, and
        // a repeated key keeps its last value.
        while (std::getline(in, pair, '&')) {
            auto eq = pair.find('=');
            if (eq == std::string::npos) continue;
            // compare(0, eq, ...) checks the whole key part, so "USER_IDX=1" does not match
            // "USER_ID".
            if (pair.compare(0, eq, "USER_ID") == 0) id = pair.substr(eq + 1);
            if (pair.compare(0, eq, "USER_KEY") == 0) key = pair.substr(eq + 1);
        }
        // A missing id or key leaves the cache empty, so the next call asks the service again.
        if (id.empty() || key.empty()) return -1;
        userId_ = id;
        userKey_ = key;
    }
    if (userId) *userId = userId_;
    if (userKey) *userKey = userKey_;
    return 0;
}

// Once both the address and the country are known, no further lookup is made. Only the first line
// is parsed, and it must begin with "success"; the country is field 1, the city field 5 and the
// outside address the last field. Callers ignore the result and send empty values on failure.
bool WebLog::ensureLocation() {
    if (!outIp_.empty() && !country_.empty()) return true;
    std::string url = weblog::Endpoint("LegacyGeoIpUrl");
    if (url.empty()) return false;
    std::string reply;
    if (legacyGet(url, &reply) != 0) return false;  // the CSV lookup of the caller's own address
    if (reply.rfind("success", 0) != 0) return false;
    // status,country,countryCode,region,regionName,city,zip,lat,lon,timezone,isp,org,as,query
    std::vector<std::string> f = SplitCsv(reply.substr(0, reply.find('\n')));
    if (f.size() < 6) return false;
    country_ = f[1];
    city_ = f[5];
    outIp_ = f.back();
    return true;
}

int WebLog::AddUserLog(int32_t opId, int32_t result, const char* resultData, int32_t softwareId, int32_t languageId,
                       int32_t siteId, const char* curVersion, const char* email, int32_t activityId,
                       int32_t versionId) {
    // A user id is needed first, so GetUserIdentity must have succeeded on this object.
    if (opId == 0 || softwareId == 0 || userId_.empty()) return -1;
    // Only the first non-empty e-mail is kept; later ones are ignored here.
    if (email_.empty() && email && *email) email_ = email;
    softwareIdText_ = Pad8(softwareId);
    // With a creation tick of 5000 and a current tick of 65000, UseTime becomes "60". Other
    // operations resend the last recorded value, which is empty until then.
    if (opId == 10202) useTime_ = std::to_string((TickNow() - creationTick_) / 1000);
    ensureLocation();
    std::string q = "/AddUserLog?USER_ID=" + Escape(userId_) + "&OP_ID=" + std::to_string(opId) +
                    "&SoftWareID=" + softwareIdText_ + "&RegEmail=" + Escape(email_) + "&UseTime=" + useTime_ +
                    "&Location=" + Escape(country_) + "&City=" + Escape(city_) + "&OutIP=" + Escape(outIp_) +
                    "&LanguageId=" + std::to_string(languageId) + "&Result=" + std::to_string(result) +
                    "&ResultData=" + Escape(Text(resultData)) + "&SiteID=" + std::to_string(siteId) +
                    "&CurVersion=" + Escape(Text(curVersion)) + "&ActivityID=" + std::to_string(activityId) +
                    "&VersionID=" + std::to_string(versionId);
    if (!ensureServiceBase()) return -1;
    return legacyGet(legacyUrl(q), nullptr);
}

int WebLog::QueryTools(std::string* reply, int32_t softwareId, int32_t languageId) {
    if (!ensureServiceBase()) return -1;
    softwareIdText_ = Pad8(softwareId);
    std::string text;
    if (legacyGet(legacyUrl("/QueryTools?LanguageId=" + Pad8(languageId) + "&SoftWareID=" + softwareIdText_),
                  &text) != 0)
        return -1;
    // The reply is kept in toolsReply_ as well as the output; on failure neither changes.
    toolsReply_ = text;
    if (reply) *reply = text;
    return 0;
}

int WebLog::QueryDownloader(std::string* reply, int32_t softwareId, int32_t languageId, int32_t siteId) {
    // A zero id of any kind gives -1 without a request.
    if (softwareId == 0 || languageId == 0 || siteId == 0) return -1;
    if (!ensureServiceBase()) return -1;
    softwareIdText_ = Pad8(softwareId);
    std::string text;
    if (legacyGet(legacyUrl("/QueryDownloader?LanguageId=" + Pad8(languageId) + "&SoftWareID=" + softwareIdText_ +
                            "&SiteID=" + Pad8(siteId)),
                  &text) != 0)
        return -1;
    downloaderReply_ = text;
    if (reply) *reply = text;
    return 0;
}

int WebLog::ReportLog(int32_t softwareId, const char* email, const char* content, const char* uploadId) {
    if (!ensureServiceBase()) return -1;
    if (email_.empty() && email && *email) email_ = email;
    softwareIdText_ = Pad8(softwareId);
    ensureLocation();
    // The Email parameter carries the argument as given, while email_ only records it when still
    // empty.
    std::string q = "/ReportLog?USER_ID=" + Escape(userId_) + "&SoftWareID=" + softwareIdText_ + "&Email=" +
                    Escape(Text(email)) + "&OutIP=" + Escape(outIp_) + "&Content=" + Escape(Text(content)) +
                    "&UploadID=" + Escape(Text(uploadId));
    return legacyGet(legacyUrl(q), nullptr);
}

// Goes through client_, which is shared with the GA hits, as a form POST rather than a legacy GET.
int WebLog::Feedback(int32_t softwareId, const char* email, const char* content, const char* logId,
                     const char* version, const char* subject) {
    std::string base = weblog::Endpoint("TicketServiceUrl");
    if (base.empty()) return -1;
    if (email_.empty() && email && *email) email_ = email;
    softwareIdText_ = Pad8(softwareId);
    std::string body = "product_id=" + softwareIdText_ + "&useremail=" + Escape(Text(email)) + "&content=" +
                       Escape(Text(content)) + "&log_id=" + Escape(Text(logId)) + "&version=" +
                       Escape(Text(version)) + "&subject=" + Escape(Text(subject));
    int rc = client_.Post(base + "/api/v1/ticket/feedback", "Content-Type: application/x-www-form-urlencoded", body);
    if (rc != 0) return -1;
    if (client_.GetResponseCode() != 200) return -1;
    // Success needs transport success, status 200 and a reply containing status":200, as in
    // {"status":200}; anything else gives -1.
    return client_.GetResponse().find("status\":200") != std::string::npos ? 0 : -1;
}
