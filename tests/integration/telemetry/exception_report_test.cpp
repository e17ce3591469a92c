// Exception reports posted over HTTP; the report events of download results.
#include "telemetry/error_report.h"
#include "telemetry_fixture.h"

using teltest::RequestsAt;

// With the flag false the endpoint is ExceptionUrl plus /api/exception/send. With it true,
// ExceptionTestUrl (base + "/test") gets the same path. The body is posted exactly once, and a 500
// reply still yields 0.
TEST(ExceptionReport, PostsTheBodyOnceToTheChosenEndpoint) {
    std::string root = cvtest::MakeTempDir("telx");
    {
        cvtest::MakerServices svc(root);
        ASSERT_TRUE(svc.Running());
        CConfigure config;
        config.setServices(teltest::ServicesFor(svc.BaseUrl()));
        EXPECT_EQ(ExceptionReportEndpoint(config, false), svc.BaseUrl() + "/api/exception/send");
        EXPECT_EQ(ExceptionReportEndpoint(config, true), svc.BaseUrl() + "/test/api/exception/send");

        // A URL of over 3000 characters checks that the stored body matches byte for byte,
        // compared by both text and size.
        std::string longUrl = "https://dl.example/" + std::string(3000, 'a') + ".exe";
        std::string body = BuildExceptionReportBody(ExceptionKind::UrlTooManyRedirects, 490, 1, "q?a=1&b=2", longUrl);
        std::string response;
        EXPECT_EQ(PostExceptionReport(ExceptionReportEndpoint(config, false), body, response), 0);
        EXPECT_NE(response.find("received"), std::string::npos);
        Json::Value got = RequestsAt(svc, "/api/exception/send");
        ASSERT_EQ(got.size(), 1u);
        EXPECT_EQ(got[0]["body"].asString(), body);
        EXPECT_EQ(got[0]["body_size"].asUInt(), body.size());

        Json::Value fault;
        fault["path"] = "/api/exception/send";
        fault["status"] = 500;
        // From here on the service answers 500 on this path. One more recorded request shows there
        // was a single attempt and no retry.
        svc.SetFault(fault);
        EXPECT_EQ(PostExceptionReport(ExceptionReportEndpoint(config, false), body, response), 0)
            << "the reply is not interpreted";
        EXPECT_EQ(RequestsAt(svc, "/api/exception/send").size(), 2u) << "nothing is retried";
    }
    cvtest::RemoveTree(root);
}
