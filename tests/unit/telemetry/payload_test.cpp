// The texts handed to and built by the telemetry library: funnel document,
// GA4 parameter string and its encoding, collector payload, exception bodies.
#include <gtest/gtest.h>
#include <json/json.h>

#include <memory>

#include "config/service_settings.h"
#include "telemetry/error_report.h"
#include "telemetry/event_payloads.h"
#include "util/function_impl.h"
#include "web_log.h"

namespace {

// Parses with jsoncpp and returns the value either way. When the text is not JSON, it fails the
// calling test and shows the errors and the text.
Json::Value Parse(const std::string& text) {
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    Json::Value v;
    std::string errors;
    EXPECT_TRUE(r->parse(text.data(), text.data() + text.size(), &v, &errors)) << errors << "\n" << text;
    return v;
}

// Fixed process values; the tag, version, language and OS label reappear in the expected
// documents.
ReportValues Values() {
    ReportValues v;
    v.downloaderVersion = "1.0.0.1";
    v.fileNameTag = "tag42";
    v.osLabel = "Debian GNU/Linux 12 (bookworm) 64bit";
    v.uiLanguageName = "English";
    v.uiCountryName = "United States";
    v.tempFolder = "/tmp/";
    return v;
}

// Fixed report data. mainPid 8442 and isNewToday come back as pid and is_new, and the argument
// sets isToolkit.
ReportInfo Info(bool toolkit = false) {
    ReportInfo i;
    i.downloaderId = 490;
    i.siteId = 61;
    i.softwareNameUtf8 = "Lumora Pixelle";
    i.downloadUrlUtf8 = "https://dl.example/LumoraPixelle_setup.exe";
    i.isToolkit = toolkit;
    i.mainPid = 8442;
    i.isNewToday = true;
    return i;
}

}  // namespace

TEST(FunnelDocument, CarriesEveryMemberOfTheProcessAndTheEvent) {
    EventContext ctx;
    ctx.softwareVersion = "2.1.0.7";
    ctx.uiLanguage = 1;  // Japanese
    std::string text = BuildFunnelDocument(Values(), Info(), ctx, "Download", "DownFinsh",
                                           {{"DownloadSpeed", "[0~1]MB/s"}, {"DownloadTime", "[3~6]s"}}, false);
    // The document ends with a newline after the JSON text.
    ASSERT_EQ(text.back(), '\n');
    Json::Value d = Parse(text);
    EXPECT_EQ(d["is_new"].asInt(), 1);
    EXPECT_EQ(d["brand"].asString(), "PC");
    EXPECT_EQ(d["model"].asString(), "PC");
    EXPECT_EQ(d["product"].asString(), "Lumora Pixelle");
    EXPECT_EQ(d["product_version"].asString(), "2.1.0.7");
    EXPECT_EQ(d["email"].asString(), "");
    EXPECT_EQ(d["phone"].asString(), "");
    EXPECT_EQ(d["cross_end_id"].asString(), "tag42");
    EXPECT_EQ(d["rnclid"].asString(), "tag42");
    EXPECT_EQ(d["source_type"].asString(), "downloader");
    EXPECT_EQ(d["tools_version"].asString(), "1.0.0.1");
    // uiLanguage 1 in the context is written out as ja.
    EXPECT_EQ(d["tools_lang"].asString(), "ja");
    EXPECT_TRUE(d["kit_type"].isInt());
    EXPECT_TRUE(d["pid"].isInt());
    EXPECT_EQ(d["pid"].asInt(), 8442);
    const Json::Value& a = d["actions"];
    // Three event members plus the two parameters.
    EXPECT_EQ(a.size(), 5u);
    EXPECT_EQ(a["event_type"].asString(), "event");
    EXPECT_EQ(a["event_category"].asString(), "Download");
    EXPECT_EQ(a["event_action"].asString(), "DownFinsh");
    EXPECT_EQ(a["DownloadSpeed"].asString(), "[0~1]MB/s");
    EXPECT_EQ(a["DownloadTime"].asString(), "[3~6]s");
    // Exactly 15 top-level members, so no other field is added.
    EXPECT_EQ(d.size(), 15u);
}

TEST(FunnelDocument, EmptyParameterAddsNoMemberAndNamedOnesReplace) {
    Json::Value d = Parse(BuildFunnelDocument(Values(), Info(), {}, "StartDownloader", "ClickToInstall", {{"", ""}}, false));
    // getMemberNames lists names in sorted order, so this shows that only the three event members
    // exist.
    EXPECT_EQ(d["actions"].getMemberNames(),
              (std::vector<std::string>{"event_action", "event_category", "event_type"}));
    Json::Value r = Parse(BuildFunnelDocument(Values(), Info(), {}, "C", "A", {{"event_action", "X"}}, false));
    // A parameter named like a built-in event member overwrites it.
    EXPECT_EQ(r["actions"]["event_action"].asString(), "X");
}

TEST(FunnelDocument, KitTypeFollowsTheEventAndTheBuild) {
    struct Case {
        bool toolkit, kitEvent;
        int expected;
    } cases[] = {{false, false, 0}, {true, false, 1}, {false, true, 2}, {true, true, 2}};
    for (const auto& c : cases) {
        Json::Value d = Parse(BuildFunnelDocument(Values(), Info(c.toolkit), {}, "C", "A", {}, c.kitEvent));
        EXPECT_EQ(d["kit_type"].asInt(), c.expected) << c.toolkit << c.kitEvent;
    }
}

TEST(Ga4Params, IsTheTwoPartsWithTheCustomDimensions) {
    // The expected string fixes the product name as Downloader. It puts the version in both
    // cv_productversion and cd1, repeats the action as en, and sets cd8 to 1 because this build is
    // not a toolkit.
    std::string p = BuildGa4Params(Values(), Info(), "G-ABCDEF1234", "Download", "1.Launch", "First");
    EXPECT_EQ(p,
              "&tid=G-ABCDEF1234&ep.cv_productname=Downloader&ep.cv_productversion=1.0.0.1"
              "&ep.cv_category=Download&ep.cv_action=1.Launch&ep.cv_label=First&en=1.Launch"
              "&ep.cd1=1.0.0.1&ep.cd2=SEO&ep.cd3=" +
                  FuntionImpl::GetChannelName(61, "https://dl.example/lumorapixelle_setup.exe") +
                  "&ep.cd4=Lumora Pixelle&ep.cd5=United States&ep.cd6=English"
                  "&ep.cd7=Debian GNU/Linux 12 (bookworm) 64bit&ep.cd8=1");
}

TEST(Ga4Params, ChannelClassAndToolkitFlag) {
    struct Case {
        int siteId;
        bool toolkit;
        const char* cd2;
        const char* cd8;
    } cases[] = {{74, false, "&ep.cd2=PPC&", "&ep.cd8=1"}, {93, false, "&ep.cd2=CN&", "&ep.cd8=1"},
                 {61, true, "&ep.cd2=SEO&", "&ep.cd8=0"}};
    // Site 74 gives PPC, 93 gives CN and 61 gives SEO. A toolkit build ends the string with cd8=0,
    // and any other build ends it with cd8=1.
    for (const auto& c : cases) {
        ReportInfo i = Info(c.toolkit);
        i.siteId = c.siteId;
        std::string p = BuildGa4Params(Values(), i, "G-X", "c", "a", "l");
        EXPECT_NE(p.find(c.cd2), std::string::npos) << p;
        // &ep.cd8=1 is 9 characters long, so this compares the very end of the string.
        EXPECT_EQ(p.substr(p.size() - 9), c.cd8) << p;
    }
}

TEST(Ga4Params, MeasurementIdLastMatchWins) {
    ServiceSettings s;
    s.Set("Ga4MeasurementId", "G-DEFAULT001");
    s.Set("Ga4MeasurementIdDept2", "G-DEPARTMENT");
    s.Set("Ga4MeasurementIdTest", "G-TESTACCOUN");
    // Modes 0 and 1 have no id of their own and fall back to the default, and mode 2 uses the
    // department id. The test flag overrides both.
    EXPECT_EQ(ChooseMeasurementId(s, 0, false), "G-DEFAULT001");
    EXPECT_EQ(ChooseMeasurementId(s, 1, false), "G-DEFAULT001");
    EXPECT_EQ(ChooseMeasurementId(s, 2, false), "G-DEPARTMENT");
    EXPECT_EQ(ChooseMeasurementId(s, 2, true), "G-TESTACCOUN");
    EXPECT_EQ(ChooseMeasurementId(s, 0, true), "G-TESTACCOUN");
}

TEST(Ga4Encoding, KeepsStructureAndEncodesEveryOtherByte) {
    // & and = are kept. The two UTF-8 bytes of the accented e become %c3%a9 and spaces become %20,
    // with lower-case hex digits.
    EXPECT_EQ(WebLog::EncodeGa4Params("&ep.cv_label=Caf\xC3\xA9 au lait&en=a"),
              "&ep.cv_label=Caf%c3%a9%20au%20lait&en=a");
    EXPECT_EQ(WebLog::EncodeGa4Params("-_.!~*'()AZaz09"), "-_.!~*'()AZaz09");
    // Brackets, slash, hash, plus, question mark, percent and comma are encoded, while ~ stays as
    // it is.
    EXPECT_EQ(WebLog::EncodeGa4Params("[0~3]s/#+?%,"), "%5b0~3%5ds%2f%23%2b%3f%25%2c");
}

TEST(CollectorPayload, MapsTheFunnelDocumentFieldByField) {
    std::string funnel = BuildFunnelDocument(Values(), Info(true), {"3.2", 0, 0, false}, "Download", "PackageSize",
                                             {{"PackageSizeType", "[0~50]MB"}}, false);
    // The last argument comes back as the payload's ts.
    Json::Value p = Parse(WebLog::BuildCollectorPayload(funnel, "uid-md5", "SESSION", "Debian x64", 1700000000123));
    const Json::Value& c = p["common"];
    EXPECT_EQ(c["uid"].asString(), "uid-md5");
    EXPECT_EQ(c["session_id"].asString(), "SESSION");
    EXPECT_EQ(c["pid"].asInt(), 8442);
    EXPECT_EQ(c["brand"].asString(), "PC");
    EXPECT_EQ(c["model"].asString(), "PC");
    EXPECT_EQ(c["channel"].asString(), "");
    EXPECT_EQ(c["is_new"].asInt(), 1);
    EXPECT_EQ(c["mac"].asString(), "");
    // os is fixed to Win, while the given OS text goes to os_version.
    EXPECT_EQ(c["os"].asString(), "Win");
    EXPECT_EQ(c["os_version"].asString(), "Debian x64");
    EXPECT_EQ(c["product"].asString(), "Lumora Pixelle");
    EXPECT_EQ(c["product_version"].asString(), "3.2");
    // These members must be present with a null value rather than left out.
    EXPECT_TRUE(c["is_vip"].isNull() && c.isMember("is_vip"));
    EXPECT_TRUE(c["is_login"].isNull() && c.isMember("is_login"));
    EXPECT_TRUE(c["user_id"].isNull() && c.isMember("user_id"));
    EXPECT_EQ(c["cross_end_id"].asString(), "tag42");
    EXPECT_EQ(c["source_type"].asString(), "downloader");
    EXPECT_EQ(c["rnclid"].asString(), "tag42");
    EXPECT_EQ(c["tools_version"].asString(), "1.0.0.1");
    EXPECT_EQ(c["tools_lang"].asString(), "en");
    EXPECT_EQ(c["kit_type"].asInt(), 1);
    // 23 members in common; start and monitor appear only when the funnel carries their fields.
    EXPECT_EQ(c.size(), 23u);
    EXPECT_FALSE(p.isMember("start"));
    EXPECT_FALSE(p.isMember("monitor"));
    EXPECT_EQ(p["actions"]["PackageSizeType"].asString(), "[0~50]MB");
    EXPECT_TRUE(p["ts"].isInt64());
    EXPECT_EQ(p["ts"].asInt64(), 1700000000123);
}

TEST(CollectorPayload, TextThatDoesNotParseGivesEveryDefault) {
    for (const char* bad : {"", "{not json", "[1,2,3]", "\"text\""}) {
        // None of these inputs is a JSON object. The payload still parses, and each field takes
        // its default, which differs by field: 0, an empty string, a string kit_type, or null.
        Json::Value p = Parse(WebLog::BuildCollectorPayload(bad, "u", "s", "os", 5));
        const Json::Value& c = p["common"];
        EXPECT_EQ(c["pid"].asInt(), 0) << bad;
        EXPECT_EQ(c["brand"].asString(), "") << bad;
        EXPECT_TRUE(c["kit_type"].isString()) << bad;
        EXPECT_TRUE(c["source_type"].isNull()) << bad;
        EXPECT_TRUE(p["actions"].isNull()) << bad;
        EXPECT_EQ(p["ts"].asInt64(), 5) << bad;
    }
}

TEST(CollectorPayload, EntryAndMonitorOnlyWhenGiven) {
    Json::Value p = Parse(WebLog::BuildCollectorPayload(
        R"({"entry":"desktop","monitor_type":"crash","monitor_guid":"g","monitor_line_id":7,"monitor_sub_pid":12})",
        "u", "s", "os", 1));
    EXPECT_EQ(p["start"]["entry"].asString(), "desktop");
    const Json::Value& m = p["monitor"];
    EXPECT_EQ(m["monitor_type"].asString(), "crash");
    // monitor_guid becomes guid, and the other monitor_ fields move into param and param.ext.
    EXPECT_EQ(m["guid"].asString(), "g");
    EXPECT_EQ(m["param"]["line_id"].asInt(), 7);
    // Monitor members the funnel does not give are filled with 0 or an empty string.
    EXPECT_EQ(m["param"]["start_time"].asInt64(), 0);
    EXPECT_EQ(m["param"]["error_code"].asString(), "");
    EXPECT_EQ(m["param"]["ext"]["pid"].asInt(), 12);
    EXPECT_EQ(m["param"]["ext"]["parent_pid"].asInt(), 0);
    EXPECT_EQ(m["param"]["ext"]["ext_others"].asString(), "");
    EXPECT_EQ(m["param"]["user_ext"].asString(), "");
}

TEST(DownloadErrorCode, CatalogueOfDownloadResults) {
    std::pair<int, const char*> table[] = {{1, ""},       {2, "DL025"},  {3, "DL026"},  {4, ""},      {6, "DL012"},
                                           {7, "DL027"},  {8, "DL028"},  {9, "DL010"},  {10, "DL011"}, {11, "DL029"},
                                           {12, "DL030"}, {13, "DL022"}, {14, ""},      {15, "DL031"}, {16, ""},
                                           {0, ""},       {-1, ""}};
    // Results without an entry of their own, 0 and -1 included, give an empty code.
    for (auto [result, code] : table) EXPECT_EQ(DownloadErrorCode(result), code) << result;
}

TEST(ExceptionReportBody, FormatsEachKind) {
    const std::string q = "https://u.example/queryDownloader?LanguageId=1033&SoftWareID=490&SiteID=61";
    const std::string d = "https://dl.example/a b.exe";
    // In the expected other field, the & signs of the query URL become %26, while the download URL
    // follows a comma unchanged, space included.
    const std::string other = "&other=https://u.example/queryDownloader?LanguageId=1033%26SoftWareID=490%26SiteID=61,"
                              "https://dl.example/a b.exe";
    EXPECT_EQ(BuildExceptionReportBody(ExceptionKind::UrlTooManyRedirects, 490, 1, q, d),
              "pid=490&type=2&exception_code=Url_Too_Many_Redirects" + other);
    EXPECT_EQ(BuildExceptionReportBody(ExceptionKind::Md5HashCheckFail, 490, 2, q, d),
              "pid=490&type=2&exception_code=MD5_Hash_Check_Fail_Cfg2" + other);
    EXPECT_EQ(BuildExceptionReportBody(ExceptionKind::Md5CheckFail, 490, 1, q, d),
              "pid=490&type=2&exception_code=MD5_Check_Fail_Cfg1" + other);
    EXPECT_EQ(BuildExceptionReportBody(ExceptionKind::HashCheckFail, 7, 2, q, d),
              "pid=7&type=2&exception_code=Hash_Check_Fail_Cfg2" + other);
}

TEST(ExceptionReportBody, LongUrlsAreCarriedWhole) {
    std::string longUrl = "https://dl.example/" + std::string(5000, 'x') + ".exe";
    std::string body = BuildExceptionReportBody(ExceptionKind::Md5CheckFail, 1, 1, "q&r", longUrl);
    // The body is longer than 2048 bytes, so no length cap is applied.
    EXPECT_GT(body.size(), 2048u);
    EXPECT_EQ(body.substr(body.size() - longUrl.size()), longUrl);
    // The & in the query URL is still encoded as %26.
    EXPECT_NE(body.find("&other=q%26r,https://"), std::string::npos);
}
