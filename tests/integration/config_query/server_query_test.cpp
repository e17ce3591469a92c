// The configuration-service query against the local configuration service:
// the query URL as received, the reply applied to the record, the failure
// reports and replies of every bad shape.
#include <algorithm>

#include "config/server_query.h"
#include "query_fixture.h"
#include "util/function_impl.h"

using teltest::RequestsAt;

namespace {

// Each test gets a record filled as if from a local configuration (source 2) with known file
// values, so a test can tell exactly which of them a reply changed.
class ServerQuery : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = &cqtest::Environment::Get();
        svc().Reset();
        svc().SetState("config_reply_raw", Json::Value());
        // With no product, the service's reply holds no Downloader element, which
        // getDownloadInfoServer reports as 0.
        svc().SetState("product", Json::Value());
        config_.setServices(teltest::ServicesFor(svc().BaseUrl()));
        config_.downloaderId = 490;
        config_.siteId = 61;
        config_.languageId = 1033;
        config_.setSoftwareName("File Name");
        config_.setSoftwareVersion("1.0.0.0");
        config_.setMd5("file-md5");
        config_.setFileSize(77);
        config_.addDownloadUrl("https://dl.example/file.exe");
        // Source 2 is the state in which a reply is applied: a good reply moves it to 1, and with
        // source 0 or 1 a reply changes nothing (see the tests below).
        config_.setConfigSource(2);
    }
    // Cases override the OS facts with SetOsFacts, so they are reset after each test for the tests
    // that follow.
    void TearDown() override { configquery::ResetOsFacts(); }

    cvtest::MakerServices& svc() { return env_->svc(); }

    // Sets the product the configuration service answers with; each pair becomes a value named by
    // its key.
    void Product(const std::vector<std::pair<std::string, std::string>>& values) {
        Json::Value p(Json::objectValue);
        for (const auto& [k, v] : values) p[k] = v;
        svc().SetState("product", p);
    }

    cqtest::Environment* env_ = nullptr;
    CConfigure config_;
};

}  // namespace

TEST_F(ServerQuery, QueryUrlPerEndpointAndPackageType) {
    struct Case {
        int siteId, department;
        bool wow64;
        float version;
        const char* path;
        const char* suffix;
        const char* hostTag;
    } cases[] = {
        {61, 0, true, 6.1f, "/queryDownloader", "", "com"},
        {118, 0, true, 10.0f, "/cn/queryDownloader", "", "cn"},
        {61, 2, true, 6.1f, "/queryDownloader", "&package_type=5", "com"},
        {61, 2, true, 10.0f, "/queryDownloader", "", "com"},
        {54, 1, true, 10.0f, "/cn/queryDownloader", "&package_type=2", "cn"},
        {61, 1, false, 10.0f, "/queryDownloader", "", "com"},
    };
    for (const auto& c : cases) {
        svc().Reset();
        config_.siteId = c.siteId;
        config_.department = c.department;
        // The lambdas capture the case by reference, which stays valid until SetOsFacts is called
        // again or TearDown resets it.
        configquery::SetOsFacts({[&] { return c.wow64; }, [&] { return c.version; }});
        EXPECT_EQ(config_.getDownloadInfoServer(false), 0) << "no product: no Downloader element";
        std::string query = "LanguageId=1033&SoftWareID=490&SiteID=" + std::to_string(c.siteId) + c.suffix;
        Json::Value got = RequestsAt(svc(), c.path);
        ASSERT_EQ(got.size(), 1u) << c.path;
        EXPECT_EQ(got[0]["query"].asString(), query);
        // getQueryUrl keeps the full URL it used: base, path, "?" and the query.
        EXPECT_EQ(config_.getQueryUrl(), svc().BaseUrl() + c.path + "?" + query);
        EXPECT_NE(env_->LogText().find(std::string(" GetDownloaderInfo(Async, ") + c.hostTag + ") return 0, len="),
                  std::string::npos)
            << c.siteId;
    }
    // This log line comes from the third case, where the query is logged without the suffix and
    // the package part follows separately.
    EXPECT_NE(env_->LogText().find(" getDownloadInfoXml: LanguageId=1033&SoftWareID=490&SiteID=61  package=&package_type=5"),
              std::string::npos);
}

// Every known element is applied, and Unknown_element is ignored. Both URLs are appended after the
// one set in SetUp, giving three, and the current URL becomes the extra one. The file size
// 123456789012 needs more than 32 bits.
TEST_F(ServerQuery, ReplyValuesAndUrlCandidatesAreApplied) {
    Product({{"Software_name", "Lumora Pixelle"},
             {"Software_version", "2.5.0.1"},
             {"Process_name", "LumoraPixelle.exe"},
             {"Download_url", "https://cdn.example/a.exe"},
             {"Extra_download_url", "https://cdn2.example/a.exe"},
             {"Md5", "0123456789abcdef0123456789abcdef"},
             {"Filesize", "123456789012"},
             {"Md5_extra", "fedcba9876543210fedcba9876543210"},
             {"Unknown_element", "ignored"}});
    EXPECT_EQ(config_.getDownloadInfoServer(true), 1);
    EXPECT_EQ(config_.getConfigSource(), 1);
    EXPECT_EQ(config_.getSoftwareName(), "Lumora Pixelle");
    EXPECT_EQ(config_.getSoftwareVersion(), "2.5.0.1");
    EXPECT_EQ(config_.getProcessName(), "LumoraPixelle.exe");
    EXPECT_EQ(config_.getMd5(), "0123456789abcdef0123456789abcdef");
    EXPECT_EQ(config_.getMd5Extra(), "fedcba9876543210fedcba9876543210");
    EXPECT_EQ(config_.getFileSize(), 123456789012);
    EXPECT_EQ(config_.getDownloadUrls(), (std::vector<std::string>{"https://dl.example/file.exe",
                                                                   "https://cdn.example/a.exe",
                                                                   "https://cdn2.example/a.exe"}));
    EXPECT_EQ(config_.getCurrentDownloadUrl(), "https://cdn2.example/a.exe");
    // "srever" is spelled exactly as the log message has it.
    EXPECT_NE(env_->LogText().find("load srever xml cfg success"), std::string::npos);

    // A second reply finds configSource 1 and changes nothing.
    Product({{"Software_name", "Other"}, {"Download_url", "https://x.example/b.exe"}});
    // After the first reply the source is 1, so this reply still returns 1 but changes nothing.
    EXPECT_EQ(config_.getDownloadInfoServer(false), 1);
    EXPECT_EQ(config_.getSoftwareName(), "Lumora Pixelle");
    EXPECT_EQ(config_.getDownloadUrls().size(), 3u);
}

// An extra URL equal to Download_url is added once, so 1 + 1 = 2 URLs. "lots" is not a number and
// sets the size to 0, replacing 77. An empty Md5 keeps "file-md5".
TEST_F(ServerQuery, ReplyEdgeValues) {
    Product({{"Download_url", "https://cdn.example/a.exe"},
             {"Extra_download_url", "https://cdn.example/a.exe"},
             {"Filesize", "lots"},
             {"Md5", ""}});
    EXPECT_EQ(config_.getDownloadInfoServer(false), 1);
    EXPECT_EQ(config_.getDownloadUrls().size(), 2u) << "an equal extra URL is added once";
    EXPECT_EQ(config_.getFileSize(), 0);
    EXPECT_EQ(config_.getMd5(), "file-md5") << "an empty element leaves the value";
}

// Only the text from <Downloader> to its closing tag is used; the text around it, even if it is
// not XML, is skipped.
TEST_F(ServerQuery, ReplyIsCutFromTheSurroundingText) {
    svc().SetState("config_reply_raw",
                   Json::Value("garbage <<before>> <Downloader><Software_name>Cut</Software_name></Downloader> & after <<"));
    EXPECT_EQ(config_.getDownloadInfoServer(false), 1);
    EXPECT_EQ(config_.getSoftwareName(), "Cut");
}

// With source 0 the reply still counts as a success (1), but neither the source nor any value
// changes.
TEST_F(ServerQuery, RecordWithoutFileValuesIsLeftAlone) {
    config_.setConfigSource(0);
    Product({{"Software_name", "Lumora Pixelle"}});
    EXPECT_EQ(config_.getDownloadInfoServer(false), 1);
    EXPECT_EQ(config_.getConfigSource(), 0);
    EXPECT_EQ(config_.getSoftwareName(), "File Name");
}

// Replies without a complete Downloader element return 0 and keep source 2. A complete element
// returns 1 and moves the source to 1, even when it is empty or malformed inside; neither kind
// changes any file value.
TEST_F(ServerQuery, BadRepliesChangeNothingAndAreLogged) {
    struct Case {
        const char* name;
        std::string reply;
        int result;
        int configSource;
        const char* logged;
    } cases[] = {
        {"empty", "", 0, 2, "holds no complete Downloader element"},
        {"truncated", "<Response><Downloader><Software_name>X</Software_name><Md5>ab", 0, 2,
         "holds no complete Downloader element"},
        {"not xml", "Service Unavailable", 0, 2, "holds no complete Downloader element"},
        {"json", R"({"Downloader": {"Software_name": "J", "Md5": "x"}})", 0, 2, "holds no complete Downloader element"},
        {"several megabytes", std::string(6 * 1024 * 1024, 'x') + "<Downloader>", 0, 2,
         "holds no complete Downloader element"},
        {"no values", "<Downloader></Downloader>", 1, 1, "load srever xml cfg success"},
        {"broken inside", "<Downloader><Software_name>B</Md5></Downloader>", 1, 1, "load srever xml cfg fail"},
    };
    for (const auto& c : cases) {
        // Restored each case, because cases that return 1 leave the source at 1.
        config_.setConfigSource(2);
        svc().SetState("config_reply_raw", Json::Value(c.reply));
        size_t logBefore = env_->LogText().size();
        EXPECT_EQ(config_.getDownloadInfoServer(false), c.result) << c.name;
        EXPECT_EQ(config_.getConfigSource(), c.configSource) << c.name;
        EXPECT_EQ(config_.getSoftwareName(), "File Name") << c.name;
        EXPECT_EQ(config_.getMd5(), "file-md5") << c.name;
        EXPECT_EQ(config_.getFileSize(), 77) << c.name;
        EXPECT_EQ(config_.getDownloadUrls().size(), 1u) << c.name;
        EXPECT_NE(env_->LogText().find(c.logged, logBefore), std::string::npos) << c.name;
    }
}

// SettleAndReset first, so funnel events from earlier tests are not counted. The false argument is
// logged and reported as Async and true as Sync; each query gives one timing event and one
// /g/collect hit.
TEST_F(ServerQuery, TimingEventsFollowEveryQuery) {
    cqtest::SettleAndReset(svc());
    config_.getDownloadInfoServer(false);
    config_.getDownloadInfoServer(true);
    Json::Value timing = cqtest::WaitForFunnel(svc(), "ObtainDownloaderTime", 2);
    ASSERT_EQ(timing.size(), 2u);
    EXPECT_EQ(timing[0]["DownloaderTimeInterval"].asString(), "[0~3]s");
    Json::Value hits = teltest::WaitForRequests(svc(), "/g/collect", 2);
    EXPECT_EQ(hits.size(), 2u);
    std::string all;
    for (const auto& h : hits) all += h["query"].asString() + "\n";
    EXPECT_NE(all.find("ep.cv_action=AsyncGetCbsTime&ep.cv_label=0&"), std::string::npos) << all;
    EXPECT_NE(all.find("ep.cv_action=SyncGetCbsTime&ep.cv_label=0&"), std::string::npos) << all;
}

// Names under .invalid never resolve, so the query fails before connecting: the result is 0,
// source 2 is kept, and one DL003 error event is sent.
TEST_F(ServerQuery, UnresolvableHostReportsDL003) {
    ServiceSettings s = teltest::ServicesFor(svc().BaseUrl());
    s.Set("ConfigQueryUrl", "http://cv-no-such-host.invalid");
    config_.setServices(s);
    cqtest::SettleAndReset(svc());
    EXPECT_EQ(config_.getDownloadInfoServer(false), 0);
    EXPECT_EQ(config_.getConfigSource(), 2);
    Json::Value errors = cqtest::WaitForFunnel(svc(), "Error", 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["MainErrorType"].asString(), "DL003");
    EXPECT_EQ(errors[0]["event_category"].asString(), "ErrorReporting");
    // The same DL003 error also reaches /g/collect as a FlowError hit.
    Json::Value hits = teltest::WaitForRequests(svc(), "/g/collect", 2);
    std::string all;
    for (const auto& h : hits) all += h["query"].asString() + "\n";
    EXPECT_NE(all.find("ep.cv_category=Other&ep.cv_action=FlowError&ep.cv_label=DL003&"), std::string::npos) << all;
}

// The service holds the reply for 12 s, longer than the 10 s time-out, so libcurl ends with 28 and
// the timing lands in "[9~12]s".
TEST_F(ServerQuery, TimeOutReportsDL002) {
    cqtest::SettleAndReset(svc());
    Json::Value stall;
    stall["path"] = "/queryDownloader";
    stall["stall"] = 12;
    svc().SetFault(stall);
    EXPECT_EQ(config_.getDownloadInfoServer(false), 0);
    svc().ClearFault("/queryDownloader");
    Json::Value errors = cqtest::WaitForFunnel(svc(), "Error", 1);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0]["MainErrorType"].asString(), "DL002");
    Json::Value timing = cqtest::WaitForFunnel(svc(), "ObtainDownloaderTime", 1);
    ASSERT_EQ(timing.size(), 1u);
    EXPECT_EQ(timing[0]["DownloaderTimeInterval"].asString(), "[9~12]s") << "a 10 s time-out";
    EXPECT_NE(env_->LogText().find(" GetDownloaderInfo(Async, com) return 28, len=0"), std::string::npos);
}
