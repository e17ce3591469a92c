// libweblog.so loaded the way a script-driven installer loads it: dlopen and
// the C exports; then the library's own operations against the local services.
#include <dlfcn.h>

#include <chrono>
#include <thread>

#include "telemetry_fixture.h"
#include "web_log.h"

using namespace std::chrono;
using teltest::RequestsAt;
using teltest::WaitForRequests;

namespace {

// Same one-process-per-suite pattern as the queue tests, without a working folder: each test
// resets the services and hands the library their endpoints.
class WebLogLibrary : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        root_ = cvtest::MakeTempDir("weblog");
        svc_ = new cvtest::MakerServices(root_);
    }
    static void TearDownTestSuite() {
        delete svc_;
        cvtest::RemoveTree(root_);
    }
    void SetUp() override {
        ASSERT_TRUE(svc_->Running());
        svc_->Reset();
        teltest::PassToLibrary(teltest::ServicesFor(svc_->BaseUrl()));
    }
    static std::string root_;
    static cvtest::MakerServices* svc_;
};
std::string WebLogLibrary::root_;
cvtest::MakerServices* WebLogLibrary::svc_ = nullptr;

// Returns the raw, still percent-encoded value of key. A match counts only at the start of the
// query or after '&', so ID inside USER_ID is skipped. A missing key gives "<absent>", which
// differs from an empty value. Example: for "a=1&SiteID=61" and key SiteID, pos is 4, start is 11,
// no later '&' is found, and the result is "61".
std::string Param(const std::string& query, const std::string& key) {
    std::string needle = key + "=";
    size_t pos = 0;
    while ((pos = query.find(needle, pos)) != std::string::npos) {
        if (pos == 0 || query[pos - 1] == '&') {
            size_t start = pos + needle.size();
            size_t end = query.find('&', start);
            return query.substr(start, end == std::string::npos ? std::string::npos : end - start);
        }
        // Moves past a match that was not at a boundary and searches on.
        pos += needle.size();
    }
    return "<absent>";
}

}  // namespace

// Resolves the four C exports by name, sets each endpoint through WebLogSetEndpoint, and checks
// the single usage report that NSISLog sends.
TEST_F(WebLogLibrary, ExportsLoadedWithDlopenSendTheUsageReport) {
    std::string path = cvtest::BinaryDir() + "/lib/libweblog.so";
    // RTLD_LOCAL: the library must work without help from the loading program.
    void* lib = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(lib, nullptr) << dlerror();
    using Create = IWebLog* (*)();
    using Destroy = void (*)(IWebLog*);
    using Nsis = int32_t (*)(int32_t, int32_t, int32_t, int32_t);
    using SetEndpoint = void (*)(const char*, const char*);
    auto create = reinterpret_cast<Create>(dlsym(lib, "CreateExportObj"));
    auto destroy = reinterpret_cast<Destroy>(dlsym(lib, "DestroyExportObj"));
    auto nsis = reinterpret_cast<Nsis>(dlsym(lib, "NSISLog"));
    auto setEndpoint = reinterpret_cast<SetEndpoint>(dlsym(lib, "WebLogSetEndpoint"));
    ASSERT_TRUE(create && destroy && nsis && setEndpoint);
    const ServiceSettings settings = teltest::ServicesFor(svc_->BaseUrl());
    // Every setting goes through the export, the only way a dlopen caller can set it.
    for (const auto& [k, v] : settings.All()) setEndpoint(k.c_str(), v.c_str());

    destroy(nullptr);  // ignored
    IWebLog* obj = create();
    ASSERT_NE(obj, nullptr);
    destroy(obj);

    // NSISLog returns 0; the report itself is then awaited, after the base-URL read and one
    // identity request.
    EXPECT_EQ(nsis(10101, 490, 1033, 61), 0);
    Json::Value reports = WaitForRequests(*svc_, "/legacy/AddUserLog", 1);
    ASSERT_EQ(reports.size(), 1u);
    std::string q = reports[0]["query"].asString();
    // 1001 is the user id the identity lookup obtained from the services.
    EXPECT_EQ(Param(q, "USER_ID"), "1001");
    EXPECT_EQ(Param(q, "OP_ID"), "10101");
    // Ids are zero-padded to eight digits: 490 becomes 00000490.
    EXPECT_EQ(Param(q, "SoftWareID"), "00000490");
    EXPECT_EQ(Param(q, "LanguageId"), "1033");
    EXPECT_EQ(Param(q, "SiteID"), "61");
    EXPECT_EQ(Param(q, "Result"), "1");
    EXPECT_EQ(Param(q, "ResultData"), "");
    EXPECT_EQ(Param(q, "Location"), "United%20States");
    EXPECT_EQ(Param(q, "City"), "Mountain%20View");
    EXPECT_EQ(Param(q, "OutIP"), "127.0.0.1");
    EXPECT_EQ(Param(q, "ActivityID"), "0");
    EXPECT_EQ(Param(q, "VersionID"), "0");
    EXPECT_EQ(Param(q, "UseTime"), "");
    const Json::Value& h = reports[0]["headers"];
    EXPECT_EQ(h["Accept-Language"].asString(), "zh-cn");
    EXPECT_EQ(h["Accept"].asString(), "*/*");
    // The published base URL was read before the identity lookup.
    EXPECT_GE(RequestsAt(*svc_, "/logbase.txt").size(), 1u);
    EXPECT_EQ(RequestsAt(*svc_, "/legacy/GetUserId").size(), 1u);
    // The library stays loaded: the NSISLog object lives until the process ends.
}

// With the identity lookup failing, NSISLog still returns 0; the library makes three identity
// tries and sends no report, and the extra sleep shows that no fourth try follows.
TEST_F(WebLogLibrary, NsisReportWithoutIdentitySendsNothing) {
    Json::Value fault;
    fault["path"] = "/legacy/GetUserId";
    fault["status"] = 500;
    svc_->SetFault(fault);
    EXPECT_EQ(NSISLog(10101, 490, 1033, 61), 0);
    WaitForRequests(*svc_, "/legacy/GetUserId", 3);
    std::this_thread::sleep_for(milliseconds(500));
    EXPECT_EQ(RequestsAt(*svc_, "/legacy/GetUserId").size(), 3u) << "three identity tries";
    EXPECT_EQ(RequestsAt(*svc_, "/legacy/AddUserLog").size(), 0u);
}

// AddUserLog returns -1 without a request until GetUserIdentity succeeds, and also for an op id or
// software id of 0.
TEST_F(WebLogLibrary, UsageReportGuardsAndUseTime) {
    WebLog log;
    EXPECT_EQ(log.AddUserLog(10101, 1, "", 490, 1033, 61, "", "", 0, 0), -1) << "identity not yet obtained";
    ASSERT_EQ(log.GetUserIdentity(nullptr, nullptr), 0);
    EXPECT_EQ(log.AddUserLog(0, 1, "", 490, 1033, 61, "", "", 0, 0), -1);
    EXPECT_EQ(log.AddUserLog(10101, 1, "", 0, 1033, 61, "", "", 0, 0), -1);
    EXPECT_EQ(RequestsAt(*svc_, "/legacy/AddUserLog").size(), 0u);
    // Just over a second passes, so the first report below carries UseTime 1.
    std::this_thread::sleep_for(milliseconds(1100));
    EXPECT_EQ(log.AddUserLog(10202, 1, "done", 490, 1033, 61, "2.0", "a b@example.com", 7, 9), 0);
    EXPECT_EQ(log.AddUserLog(10101, 0, "", 490, 1033, 61, "", "", 0, 0), 0);
    Json::Value r = RequestsAt(*svc_, "/legacy/AddUserLog");
    ASSERT_EQ(r.size(), 2u);
    std::string first = r[0]["query"].asString();
    EXPECT_EQ(Param(first, "UseTime"), "1");
    // Percent-encoding turns the space into %20 and the @ into %40.
    EXPECT_EQ(Param(first, "RegEmail"), "a%20b%40example.com");
    EXPECT_EQ(Param(first, "CurVersion"), "2.0");
    EXPECT_EQ(Param(first, "ActivityID"), "7");
    EXPECT_EQ(Param(r[1]["query"].asString(), "UseTime"), "1") << "later reports repeat the last value";
    EXPECT_EQ(Param(r[1]["query"].asString(), "RegEmail"), "a%20b%40example.com") << "e-mail remembered";
}

// Any zero id makes a query return -1 without a request; ids are padded to eight digits, with
// LanguageId first in the query.
TEST_F(WebLogLibrary, QueriesAndReportLog) {
    WebLog log;
    std::string reply;
    EXPECT_EQ(log.QueryDownloader(&reply, 490, 0, 61), -1);
    EXPECT_EQ(log.QueryDownloader(&reply, 0, 1033, 61), -1);
    EXPECT_EQ(log.QueryDownloader(&reply, 490, 1033, 0), -1);
    EXPECT_EQ(RequestsAt(*svc_, "/legacy/QueryDownloader").size(), 0u);
    ASSERT_EQ(log.QueryDownloader(&reply, 490, 1033, 61), 0);
    EXPECT_EQ(reply, "<QueryDownloader><Status>0</Status></QueryDownloader>");
    EXPECT_EQ(RequestsAt(*svc_, "/legacy/QueryDownloader")[0]["query"].asString(),
              "LanguageId=00001033&SoftWareID=00000490&SiteID=00000061");
    ASSERT_EQ(log.QueryTools(&reply, 490, 1033), 0);
    EXPECT_EQ(RequestsAt(*svc_, "/legacy/QueryTools")[0]["query"].asString(),
              "LanguageId=00001033&SoftWareID=00000490");
    ASSERT_EQ(log.GetUserIdentity(nullptr, nullptr), 0);
    // Needs the identity obtained just above; the & in the content is sent as %26, so it cannot
    // split the query.
    EXPECT_EQ(log.ReportLog(490, "u@example.com", "line one&two", "up-1"), 0);
    EXPECT_EQ(RequestsAt(*svc_, "/legacy/ReportLog")[0]["query"].asString(),
              "USER_ID=1001&SoftWareID=00000490&Email=u%40example.com&OutIP=127.0.0.1&Content=line%20one%26two"
              "&UploadID=up-1");
}

// Feedback sends a form-encoded POST body and returns -1 when the reply's status field is not 200.
TEST_F(WebLogLibrary, FeedbackNeedsStatus200InTheReply) {
    WebLog log;
    EXPECT_EQ(log.Feedback(490, "u@example.com", "hello", "log-1", "1.0", "subj"), 0);
    Json::Value r = RequestsAt(*svc_, "/api/v1/ticket/feedback");
    ASSERT_EQ(r.size(), 1u);
    EXPECT_EQ(r[0]["body"].asString(),
              "product_id=00000490&useremail=u%40example.com&content=hello&log_id=log-1&version=1.0&subject=subj");
    svc_->SetState("ticket_reply", Json::Value("{\"status\":500,\"msg\":\"no\"}"));
    EXPECT_EQ(log.Feedback(490, "u@example.com", "hello", "log-1", "1.0", "subj"), -1);
    // Restored so that later tests in the same services process get a status of 200.
    svc_->SetState("ticket_reply", Json::Value("{\"status\":200,\"msg\":\"ok\"}"));
}

// An empty action returns -2 without sending; an empty label goes out as el=. The extra string is
// appended as given, and a 500 reply gives -1.
TEST_F(WebLogLibrary, GaVersionOneHit) {
    WebLog log;
    EXPECT_EQ(log.SoftwareGA("UA-1", "app", "1.0", "cat", "", "lab", "&cd1=x"), -2);
    EXPECT_EQ(log.SoftwareGA("UA-1", "app", "1.0", "cat", "act", "", "&cd1=x"), 0);
    Json::Value r = RequestsAt(*svc_, "/ga/collect");
    ASSERT_EQ(r.size(), 1u);
    std::string body = r[0]["body"].asString();
    EXPECT_EQ(body.substr(0, 13), "v=1&tid=UA-1&");
    EXPECT_NE(body.find("&t=event&ec=cat&ea=act&el=&an=app&av=1.0&cd1=x"), std::string::npos) << body;
    Json::Value fault;
    fault["path"] = "/ga/collect";
    fault["status"] = 500;
    svc_->SetFault(fault);
    EXPECT_EQ(log.SoftwareGA("UA-1", "app", "1.0", "cat", "act", "", "&x=1"), -1);
}

// An empty or null parameter string returns -2; only a 204 reply gives 0, so a 200 gives -1, and
// an unreachable port gives -3.
TEST_F(WebLogLibrary, Ga4SenderResults) {
    WebLog log;
    EXPECT_EQ(log.SoftwareGT4(""), -2);
    EXPECT_EQ(log.SoftwareGT4(nullptr), -2);
    EXPECT_EQ(RequestsAt(*svc_, "/g/collect").size(), 0u);
    EXPECT_EQ(log.SoftwareGT4("&tid=G-X&en=a"), 0);
    Json::Value fault;
    fault["path"] = "/g/collect";
    fault["status"] = 200;
    svc_->SetFault(fault);
    EXPECT_EQ(log.SoftwareGT4("&tid=G-X&en=a"), -1) << "only 204 counts";
    // Loopback port 1 refuses the connection; the endpoint is restored afterwards so later tests
    // reach the services.
    weblog::SetEndpoint("Ga4Url", "http://127.0.0.1:1");
    EXPECT_EQ(log.SoftwareGT4("&tid=G-X&en=a"), -3);
    weblog::SetEndpoint("Ga4Url", svc_->BaseUrl());
}

// SoftDataReport returns 0 on the services' default reply, 4 for a 204, 300 for a 500, and passes
// a curl failure through as its code.
TEST_F(WebLogLibrary, CollectorStatusesMapToResults) {
    WebLog log;
    EXPECT_EQ(log.SoftDataReport("{}"), 0);
    Json::Value fault;
    fault["path"] = "/collect";
    fault["status"] = 204;
    svc_->SetFault(fault);
    EXPECT_EQ(log.SoftDataReport("{}"), 4);
    fault["status"] = 500;
    svc_->SetFault(fault);
    EXPECT_EQ(log.SoftDataReport("{}"), 300);
    weblog::SetEndpoint("CollectorUrl", "http://127.0.0.1:1");
    EXPECT_EQ(log.SoftDataReport("{}"), 7) << "connection refused is libcurl's 7";
    weblog::SetEndpoint("CollectorUrl", svc_->BaseUrl());
}
