// WebLog: the analytics reports. SoftDataReport (collector payload), the GA4
// hit and the GA version 1 hit.
#include <json/json.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fstream>
#include <memory>
#include <sstream>

#include "machine_identity.h"
#include "web_log.h"
#include "weblog_endpoints.h"

namespace {

// Returns the fallback for a non-object input or a missing key; a present value keeps its JSON
// type, so "pid":"7" stays a string.
Json::Value Member(const Json::Value& in, const char* key, const Json::Value& fallback) {
    return in.isObject() && in.isMember(key) ? in[key] : fallback;
}

// Pretty-prints with three-space indentation and appends a newline.
std::string Write(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "   ";
    return Json::writeString(b, v) + "\n";
}

}  // namespace

// A file holding " abc def" yields "abc"; a missing, unreadable or whitespace-only file yields "".
std::string WebLog::ReadProxyWord(const std::string& path) {
    std::ifstream in(path);
    std::string word;
    if (!in || !(in >> word)) return {};
    return word;
}

// Its result decides whether SoftDataReport sends to the test collector or to the live one.
bool WebLog::testFileExists() const {
    // A folder named "test" does not count: only a file that opens for reading.
    std::string path = workingFolder_ + "/test";
    struct stat st{};
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    std::ifstream in(path);
    return static_cast<bool>(in);
}

// An empty result means no proxy is set for the send.
std::string WebLog::proxyFromFile() const { return ReadProxyWord(workingFolder_ + "/proxy.txt"); }

std::string WebLog::BuildCollectorPayload(const std::string& funnelJson, const std::string& uid,
                                          const std::string& sessionId, const std::string& osLabel,
                                          int64_t timestampMs) {
    // Invalid JSON or a non-object document leaves an empty object, so every field takes its
    // default and the payload is still built.
    Json::Value in(Json::objectValue);
    {
        Json::CharReaderBuilder rb;
        std::unique_ptr<Json::CharReader> reader(rb.newCharReader());
        Json::Value parsed;
        std::string errors;
        if (reader->parse(funnelJson.data(), funnelJson.data() + funnelJson.size(), &parsed, &errors) &&
            parsed.isObject())
            in = parsed;
    }
    const Json::Value empty("");
    const Json::Value zero(0);
    const Json::Value null;
    Json::Value out(Json::objectValue);
    Json::Value& common = out["common"];
    common["uid"] = uid;
    common["session_id"] = sessionId;
    common["pid"] = Member(in, "pid", zero);
    common["brand"] = Member(in, "brand", empty);
    common["model"] = Member(in, "model", empty);
    common["channel"] = Member(in, "channel", empty);
    common["is_new"] = Member(in, "is_new", zero);
    common["mac"] = "";
    common["os"] = "Win";
    common["os_version"] = osLabel;
    common["product"] = Member(in, "product", empty);
    common["product_version"] = Member(in, "product_version", empty);
    common["email"] = Member(in, "email", empty);
    common["phone"] = Member(in, "phone", empty);
    common["is_vip"] = Member(in, "is_vip", null);
    common["is_login"] = Member(in, "is_login", null);
    common["user_id"] = Member(in, "user_id", null);
    common["cross_end_id"] = Member(in, "cross_end_id", null);
    common["source_type"] = Member(in, "source_type", null);
    common["rnclid"] = Member(in, "rnclid", null);
    common["tools_version"] = Member(in, "tools_version", empty);
    common["tools_lang"] = Member(in, "tools_lang", empty);
    common["kit_type"] = Member(in, "kit_type", empty);
    // "start" appears only when the input has "entry", and "monitor" only when it has
    // "monitor_type".
    if (in.isMember("entry")) out["start"]["entry"] = in["entry"];
    out["actions"] = Member(in, "actions", null);
    if (in.isMember("monitor_type")) {
        Json::Value& m = out["monitor"];
        m["monitor_type"] = Member(in, "monitor_type", empty);
        m["guid"] = Member(in, "monitor_guid", empty);
        Json::Value& p = m["param"];
        // Input keys with a "monitor_" prefix map to shorter names under param, for example
        // monitor_main_pid becomes ext.parent_pid.
        p["start_time"] = Member(in, "monitor_start_time", Json::Value(Json::Int64(0)));
        p["error_time"] = Member(in, "monitor_error_time", Json::Value(Json::Int64(0)));
        p["line_id"] = Member(in, "monitor_line_id", zero);
        p["error_code"] = Member(in, "monitor_error_code", empty);
        p["total_memory"] = Member(in, "monitor_total_memory", empty);
        p["remain_memory"] = Member(in, "monitor_remain_memory", empty);
        p["ext"]["parent_pid"] = Member(in, "monitor_main_pid", zero);
        p["ext"]["pid"] = Member(in, "monitor_sub_pid", zero);
        p["ext"]["ext_others"] = Member(in, "monitor_ext1", empty);
        p["user_ext"] = Member(in, "monitor_user_ext", empty);
    }
    out["ts"] = Json::Value(Json::Int64(timestampMs));
    return Write(out);
}

// A null document is read as "", which yields a payload of defaults.
int WebLog::SoftDataReport(const char* jsonStr) {
    std::string session = weblog::SessionId();
    if (machineId_.empty()) machineId_ = weblog::MachineUid();
    std::string payload = BuildCollectorPayload(jsonStr ? jsonStr : "", machineId_, session,
                                                weblog::CollectorOsLabel(), weblog::LocalTimestampMs());
    std::string url = testFileExists() ? weblog::Endpoint("CollectorTestUrl") + "/collector"
                                       : weblog::Endpoint("CollectorUrl") + "/collect";
    // A fresh client per call means a proxy set here does not carry over, unlike the proxy on
    // client_ in the GA sends.
    weblog::CurlHttpClient client;  // one client per call
    std::string proxy = proxyFromFile();
    if (!proxy.empty()) client.SetProxy(proxy);
    int rc = client.Post(url, "Content-Type:application/json; charset=utf-8", payload);
    if (rc != 0) return rc;
    // Status 200 gives 0, 404 gives 204 and 500 gives 300; a nonzero transport code is returned
    // unchanged before this.
    return static_cast<int>(client.GetResponseCode() - 200);
}

// "en=a b/c" becomes "en=a%20b%2fc". Each byte of 0x80 or above is escaped on its own, so the
// UTF-8 bytes C3 A9 become "%c3%a9".
std::string WebLog::EncodeGa4Params(const std::string& params) {
    static const char* hex = "0123456789abcdef";
    std::string out;
    out.reserve(params.size() * 3);
    for (unsigned char c : params) {
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
        switch (c) {
        case '-': case '_': case '.': case '!': case '~': case '&': case '=': case '*': case '\'': case '(': case ')':
            keep = true;
            break;
        default:
            break;
        }
        if (keep) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        }
    }
    return out;
}

int WebLog::SoftwareGT4(const char* params) {
    if (!params || !*params) return -2;
    // Nothing separates the client id from the encoded parameters, so a text like "&en=x" gives
    // "...cid=<id>&en=x". The POST body is empty, and only status 204 counts as success.
    std::string url = weblog::Endpoint("Ga4Url") + "/g/collect?v=2&cid=" + weblog::ClientId() + EncodeGa4Params(params);
    std::string proxy = proxyFromFile();
    if (!proxy.empty()) client_.SetProxy(proxy);  // stays set for later sends
    int rc = client_.Post(url, "Content-Type:application/json; charset=utf-8", std::string());
    if (rc != 0) return -3;
    return client_.GetResponseCode() == 204 ? 0 : -1;
}

int WebLog::SoftwareGA(const char* p1, const char* p2, const char* p3, const char* p4, const char* p5,
                       const char* p6, const char* p7) {
    auto empty = [](const char* s) { return !s || !*s; };
    // Only the label p6 may be null or empty; p7 is appended directly after the application
    // version.
    if (empty(p1) || empty(p2) || empty(p3) || empty(p4) || empty(p5) || empty(p7)) return -2;
    std::string body = std::string("v=1&tid=") + p1 + "&cid=" + weblog::ClientId() + "&t=event&ec=" + p4 + "&ea=" +
                       p5 + "&el=" + (p6 ? p6 : "") + "&an=" + p2 + "&av=" + p3 + p7;
    std::string proxy = proxyFromFile();
    if (!proxy.empty()) client_.SetProxy(proxy);
    int rc = client_.Post(weblog::Endpoint("GaV1Url") + "/collect", std::string(), body);
    if (rc != 0 || client_.GetResponseCode() != 200) return -1;
    std::string reply = client_.GetResponse();
    if (reply.empty()) return -1;
    // Transport failure, any status but 200 or an empty reply gives -1; a reply starting with
    // "GIF" gives 0, and anything else gives -3.
    return reply.rfind("GIF", 0) == 0 ? 0 : -3;
}
