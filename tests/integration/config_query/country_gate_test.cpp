// The country gate against the local geolocation service.
#include "query_fixture.h"
#include "util/function_impl.h"

using teltest::RequestsAt;

namespace {

class CountryGate : public ::testing::Test {
protected:
    void SetUp() override {
        env_ = &cqtest::Environment::Get();
        // Reset forgets the requests recorded by earlier tests, so every request count asserted
        // below starts from zero.
        svc().Reset();
        // Clears any raw reply an earlier test left, so the service answers with the country set
        // in geo_country.
        svc().SetState("geo_reply_raw", Json::Value());
        svc().SetState("geo_country", Json::Value("US"));
        Point(svc().BaseUrl() + "/json/");
    }
    cvtest::MakerServices& svc() { return env_->svc(); }
    // Replaces the record's service settings with the defaults for the local base URL, plus the
    // geolocation URL stored Base64-encoded under GeoIpUrlBase64; NoServiceAllows uses it to aim
    // at a closed port.
    void Point(const std::string& url) {
        ServiceSettings s = teltest::ServicesFor(svc().BaseUrl());
        s.Set("GeoIpUrlBase64", cqtest::Base64(url));
        config_.setServices(s);
    }
    cqtest::Environment* env_ = nullptr;
    CConfigure config_;
};

}  // namespace

// With an empty forbidden list and no force flag, the gate allows without asking the service at
// all.
TEST_F(CountryGate, NoForbiddenCountriesNoRequest) {
    EXPECT_TRUE(config_.IsSupportCurCountry(false));
    EXPECT_EQ(RequestsAt(svc(), "/json/").size(), 0u);
}

// The list is split on "," with spaces kept, and codes are compared case-sensitively: "US, CN"
// yields " CN", which does not match "CN", so CN is allowed; "cn" matches nothing; "US," still
// holds "US", so US is refused.
TEST_F(CountryGate, ListAgainstTheReportedCountry) {
    struct Case {
        const char* list;
        const char* country;
        bool allowed;
    } cases[] = {
        {"US,CN", "CN", false}, {"US, CN", "CN", true}, {"US,CN", "cn", true},
        {"US,CN", "DE", true},  {"US,", "US", false},
    };
    for (const auto& c : cases) {
        // A fresh record per case, because a successful lookup is remembered and would otherwise
        // keep the first case's country.
        CConfigure config;
        ServiceSettings s = teltest::ServicesFor(svc().BaseUrl());
        s.Set("GeoIpUrlBase64", cqtest::Base64(svc().BaseUrl() + "/json/"));
        config.setServices(s);
        config.forbidCountries = FuntionImpl::splitString(c.list, ",");
        svc().SetState("geo_country", Json::Value(c.country));
        EXPECT_EQ(config.IsSupportCurCountry(false), c.allowed) << c.list << " / " << c.country;
        EXPECT_EQ(config.getCountryCode(), c.country);
    }
}

// The first call looks the country up; the second, even with force set, reuses the remembered
// answer, so the service sees exactly one request.
TEST_F(CountryGate, OneSuccessfulLookupPerRecord) {
    config_.forbidCountries = {"CN"};
    EXPECT_TRUE(config_.IsSupportCurCountry(false));
    EXPECT_TRUE(config_.IsSupportCurCountry(true));
    EXPECT_EQ(RequestsAt(svc(), "/json/").size(), 1u);
    EXPECT_EQ(config_.getCountryCode(), "US");
    // The successful lookup also sends one timing funnel event; an answer from the loopback
    // service falls in the "[0~3]s" bucket.
    Json::Value timing = cqtest::WaitForFunnel(svc(), "ObtainCountryIPTime", 1);
    ASSERT_GE(timing.size(), 1u);
    EXPECT_EQ(timing[0]["CountryIPTimeInterval"].asString(), "[0~3]s");
    std::string log = env_->LogText();
    EXPECT_NE(log.find("IP address parse success"), std::string::npos);
    EXPECT_NE(log.find("current country code : US"), std::string::npos);
}

TEST_F(CountryGate, ForceLooksUpEvenWithoutList) {
    EXPECT_TRUE(config_.IsSupportCurCountry(true));
    EXPECT_EQ(config_.getCountryCode(), "US");
    EXPECT_EQ(RequestsAt(svc(), "/json/").size(), 1u);
}

// Each bad reply makes the gate allow and leave the country code empty; since a failed lookup is
// not kept, each of the two calls below sends its own request.
TEST_F(CountryGate, EveryFailureAllowsAndTheNextCallTriesAgain) {
    struct Case {
        const char* name;
        std::string reply;
        const char* logged;
    } cases[] = {
        {"empty", "", "Get IP address ret: 0  content: \n"},
        {"not json", "<html>blocked</html>", "IP address parse fail"},
        {"truncated", R"({"countryCode": "C)", "IP address parse fail"},
        {"wrong shape", R"(["CN"])", "current country code : \n"},
        {"wrong type", R"({"countryCode": 86})", "current country code : \n"},
        {"several megabytes", "{\"pad\": \"" + std::string(5 * 1024 * 1024, 'p') + "\"}", "current country code : \n"},
    };
    config_.forbidCountries = {"CN"};
    for (const auto& c : cases) {
        svc().Reset();
        svc().SetState("geo_reply_raw", Json::Value(c.reply));
        // Only log text written after this offset is searched, so a message from an earlier case
        // cannot satisfy this one.
        size_t logBefore = env_->LogText().size();
        EXPECT_TRUE(config_.IsSupportCurCountry(false)) << c.name;
        EXPECT_TRUE(config_.IsSupportCurCountry(false)) << c.name;
        EXPECT_EQ(config_.getCountryCode(), "") << c.name;
        EXPECT_EQ(RequestsAt(svc(), "/json/").size(), 2u) << c.name << ": a failed lookup is not remembered";
        EXPECT_NE(env_->LogText().find(c.logged, logBefore), std::string::npos) << c.name;
    }
}

// Nothing listens on port 1 of loopback, so the connection is refused; libcurl returns 7, the gate
// allows, and no code is recorded.
TEST_F(CountryGate, NoServiceAllows) {
    Point("http://127.0.0.1:1/json/");
    config_.forbidCountries = {"US"};
    EXPECT_TRUE(config_.IsSupportCurCountry(false));
    EXPECT_EQ(config_.getCountryCode(), "");
    EXPECT_NE(env_->LogText().find("Get IP address ret: 7  content: "), std::string::npos);
}

TEST_F(CountryGate, HttpErrorWithCountryIsNotUsedWhenTransportFailed) {
    // A stalled service: libcurl gives up (28) and the gate allows.
    Json::Value stall;
    stall["path"] = "/json/";
    stall["stall"] = 11;
    svc().SetFault(stall);
    config_.forbidCountries = {"US"};
    EXPECT_TRUE(config_.IsSupportCurCountry(false));
    // The fault is cleared right after the call, so it cannot hold up requests that later tests
    // send to the shared service.
    svc().ClearFault("/json/");
    EXPECT_EQ(config_.getCountryCode(), "");
}
