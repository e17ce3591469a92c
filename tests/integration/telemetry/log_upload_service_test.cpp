// The log-upload endpoint of the local services stores what the installer's
// multipart upload sends.
#include <fstream>
#include <sstream>

#include "download/libcurl_tool.h"
#include "telemetry_fixture.h"

// The upload is stored under the remote file name passed in, not the local crash_report.zip. The
// form carries product_id 490 and version 1.0.0.1.
TEST(LogUploadService, StoresTheUploadedFileWithItsFields) {
    std::string root = cvtest::MakeTempDir("telu");
    {
        cvtest::MakerServices svc(root);
        ASSERT_TRUE(svc.Running());
        std::string file = root + "/crash_report.zip";
        std::string content("PK\x03\x04 binary \x00\xff\x10 end", 22);
        // The temporary stream is closed at the end of the statement, so the file is complete
        // before the upload reads it.
        std::ofstream(file, std::ios::binary) << content;
        CLibcurlTool tool;
        EXPECT_EQ(tool.HttpPostFileTo(svc.BaseUrl() + "/v1/productLogUpload", file, "run_20261216.zip", "490",
                                      "1.0.0.1", "dump"),
                  0);
        std::ifstream stored(svc.Root() + "/uploads/run_20261216.zip", std::ios::binary);
        ASSERT_TRUE(stored.good()) << "the service keeps the file under uploads/";
        std::stringstream ss;
        ss << stored.rdbuf();
        EXPECT_EQ(ss.str(), content);
        Json::Value got = teltest::RequestsAt(svc, "/v1/productLogUpload");
        ASSERT_EQ(got.size(), 1u);
        // rfind from position 0 equal to 0 is a prefix test. The boundary value itself varies.
        EXPECT_EQ(got[0]["headers"]["Content-Type"].asString().rfind("multipart/form-data; boundary=", 0), 0u);
        std::string body = got[0]["body"].asString();
        // Each multipart field is the name, a blank CRLF line, the value, then CRLF.
        EXPECT_NE(body.find("name=\"product_id\"\r\n\r\n490\r\n"), std::string::npos) << body;
        EXPECT_NE(body.find("name=\"version\"\r\n\r\n1.0.0.1\r\n"), std::string::npos);

        // A plain form is refused.
        EXPECT_EQ(cvtest::HttpPost(svc.BaseUrl() + "/v1/productLogUpload", "a=b"), 400);
    }
    cvtest::RemoveTree(root);
}
