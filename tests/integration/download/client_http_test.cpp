// CLibcurlTool against the local services: plain GETs, header probes, form
// POSTs and multipart uploads.
#include "download_fixture.h"
#include "download/libcurl_tool.h"

using dltest::DownloadTest;

// httpGet returns 0 whenever a body arrives, so a missing package also gives 0, with the host's
// error text as the body.
TEST_F(DownloadTest, PlainGetReturnsTheBodyWhateverTheStatus) {
    AddPackage("hello.txt", 100);
    CLibcurlTool tool;
    std::string body;
    EXPECT_EQ(tool.httpGet(Url("hello.txt"), body, true), 0);
    EXPECT_EQ(body.size(), 100u);
    EXPECT_EQ(tool.httpGet(Url("missing.txt"), body, true), 0);  // the status is not examined
    EXPECT_EQ(body, "no such package");
}

// The buffer has one byte more than kHeaderBufferSize for the terminating null. pad_header=3000
// makes the header block longer than the copy limit, so exactly 2000 characters are kept.
TEST_F(DownloadTest, HeaderProbeCopiesAtMostTwoThousandCharacters) {
    AddPackage("h.bin", 1234);
    CLibcurlTool tool;
    char buffer[CLibcurlTool::kHeaderBufferSize + 1];
    long status = 0;
    ASSERT_EQ(tool.httpGetHeader(Url("h.bin"), buffer, status), 0);
    EXPECT_EQ(status, 200);
    EXPECT_NE(std::string(buffer).find("Content-Length: 1234\r\n"), std::string::npos);
    ASSERT_EQ(tool.httpGetHeader(Url("h.bin", "pad_header=3000"), buffer, status), 0);
    EXPECT_EQ(std::string(buffer).size(), 2000u);
}

// The fault makes the host answer this path with status 200. The body is sent unchanged: "%26" and
// the comma are not encoded again.
TEST_F(DownloadTest, FormPostSendsTheBodyAsIs) {
    Json::Value fault;
    fault["path"] = "/api/exception/send";
    fault["status"] = 200;
    svc_->SetFault(fault);
    CLibcurlTool tool;
    std::string response;
    const std::string body = "pid=7&type=2&exception_code=Url_Too_Many_Redirects&other=a%26b,http://x/y";
    EXPECT_EQ(tool.HttpPost(svc_->BaseUrl() + "/api/exception/send", body, response), 0);
    const Json::Value got = svc_->RequestsTo("/api/exception/send");
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0]["method"].asString(), "POST");
    EXPECT_EQ(got[0]["body"].asString(), body);
    EXPECT_EQ(got[0]["headers"]["Content-Type"].asString(), "application/x-www-form-urlencoded");
}

// With an empty file name the upload is named "NoName_" plus the local file's ".dmp" extension,
// and an empty catalogue leaves that field out.
TEST_F(DownloadTest, MultipartUploadCarriesTheFileAndItsFields) {
    Json::Value fault;
    fault["path"] = "/v1/productLogUpload";
    fault["status"] = 200;
    svc_->SetFault(fault);
    const std::string file = Local("crash.dmp");
    dltest::WriteFile(file, "MDMP-contents");
    CLibcurlTool tool;
    const std::string endpoint = svc_->BaseUrl() + CLibcurlTool::kLogUploadPath;
    EXPECT_EQ(tool.HttpPostFileTo(endpoint, file, "", "1234", "1.0.0.1", ""), 0);
    const Json::Value got = svc_->RequestsTo("/v1/productLogUpload");
    ASSERT_EQ(got.size(), 1u);
    const std::string body = got[0]["body"].asString();
    EXPECT_EQ(got[0]["headers"]["Content-Type"].asString().rfind("multipart/form-data; boundary=", 0), 0u);
    EXPECT_NE(body.find("name=\"file\"; filename=\"NoName_"), std::string::npos);
    EXPECT_NE(body.find(".dmp\"\r\n"), std::string::npos);
    EXPECT_NE(body.find("MDMP-contents"), std::string::npos);
    EXPECT_NE(body.find("name=\"product_id\"\r\n\r\n1234\r\n"), std::string::npos);
    EXPECT_NE(body.find("name=\"version\"\r\n\r\n1.0.0.1\r\n"), std::string::npos);
    EXPECT_EQ(body.find("name=\"catalogue\""), std::string::npos);

    // A given file name and catalogue are used as passed; this second request is index 1 of those
    // recorded.
    EXPECT_EQ(tool.HttpPostFileTo(endpoint, file, "log.zip", "1", "2", "crash"), 0);
    const std::string second = svc_->RequestsTo("/v1/productLogUpload")[1]["body"].asString();
    EXPECT_NE(second.find("filename=\"log.zip\""), std::string::npos);
    EXPECT_NE(second.find("name=\"catalogue\"\r\n\r\ncrash\r\n"), std::string::npos);

    // Status 500 from the host gives -3; a local file that does not exist gives -1, while the same
    // fault is still set.
    fault["status"] = 500;
    svc_->SetFault(fault);
    EXPECT_EQ(tool.HttpPostFileTo(endpoint, file, "x", "1", "2", ""), -3);
    EXPECT_EQ(tool.HttpPostFileTo(endpoint, "a.z", "x", "1", "2", ""), -1);
}
