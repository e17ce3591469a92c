// IWebLog and WebLog: the sending side of telemetry. The installer creates one
// object through CreateExportObj and calls SoftDataReport (funnel payloads to
// the analytics collector) and SoftwareGT4 (GA4 hits); the other operations
// serve script-driven installers that load the library.
//
// A WebLog is not safe for concurrent use: callers serialise their calls.
#pragma once

#include <cstdint>
#include <string>

#include "curl_http_client.h"

class IWebLog {
public:
    // Legacy usage report; 0 or -1.
    virtual int AddUserLog(int32_t opId, int32_t result, const char* resultData, int32_t softwareId,
                           int32_t languageId, int32_t siteId, const char* curVersion, const char* email,
                           int32_t activityId, int32_t versionId) = 0;
    // Makes sure the service base URL and this machine's user id and key are
    // known; 0 with both texts, or -1.
    virtual int GetUserIdentity(std::string* userId, std::string* userKey) = 0;
    virtual int QueryTools(std::string* reply, int32_t softwareId, int32_t languageId) = 0;
    virtual int QueryDownloader(std::string* reply, int32_t softwareId, int32_t languageId, int32_t siteId) = 0;
    virtual int ReportLog(int32_t softwareId, const char* email, const char* content, const char* uploadId) = 0;
    // Feedback to the ticket service; 0 or -1.
    virtual int Feedback(int32_t softwareId, const char* email, const char* content, const char* logId,
                         const char* version, const char* subject) = 0;
    // GA version 1 event hit: tracking id, application name, application
    // version, category, action, label, extra parameters.
    virtual int SoftwareGA(const char* p1, const char* p2, const char* p3, const char* p4, const char* p5,
                           const char* p6, const char* p7) = 0;
    // Funnel document to the analytics collector: 0 for status 200, the
    // libcurl code on a transport failure, else status - 200.
    virtual int SoftDataReport(const char* jsonStr) = 0;
    // GA4 hit: 0 for status 204, -1 other status, -2 empty params, -3 transport.
    virtual int SoftwareGT4(const char* params) = 0;
    virtual ~IWebLog() = default;
};

class WebLog : public IWebLog {
public:
    WebLog();
    ~WebLog() override = default;

    int AddUserLog(int32_t opId, int32_t result, const char* resultData, int32_t softwareId, int32_t languageId,
                   int32_t siteId, const char* curVersion, const char* email, int32_t activityId,
                   int32_t versionId) override;
    int GetUserIdentity(std::string* userId, std::string* userKey) override;
    int QueryTools(std::string* reply, int32_t softwareId, int32_t languageId) override;
    int QueryDownloader(std::string* reply, int32_t softwareId, int32_t languageId, int32_t siteId) override;
    int ReportLog(int32_t softwareId, const char* email, const char* content, const char* uploadId) override;
    int Feedback(int32_t softwareId, const char* email, const char* content, const char* logId,
                 const char* version, const char* subject) override;
    int SoftwareGA(const char* p1, const char* p2, const char* p3, const char* p4, const char* p5, const char* p6,
                   const char* p7) override;
    int SoftDataReport(const char* jsonStr) override;
    int SoftwareGT4(const char* params) override;

    const std::string& WorkingFolder() const { return workingFolder_; }

    // The GA4 encoding: every byte that is not an ASCII letter or digit and not
    // one of - _ . ! ~ & = * ' ( ) becomes "%" and two lower-case hex digits.
    static std::string EncodeGa4Params(const std::string& params);
    // The collector payload ("2.0") for a funnel document.
    static std::string BuildCollectorPayload(const std::string& funnelJson, const std::string& uid,
                                             const std::string& sessionId, const std::string& osLabel,
                                             int64_t timestampMs);
    // The first whitespace-delimited word of the file, "" when absent.
    static std::string ReadProxyWord(const std::string& path);

private:
    bool testFileExists() const;
    std::string proxyFromFile() const;
    // Legacy service: GET through libcurl with the old client's headers;
    // 0 when the status is 200 (body appended to reply), else -1.
    int legacyGet(const std::string& url, std::string* reply);
    bool ensureServiceBase();
    bool ensureLocation();
    std::string legacyUrl(const std::string& pathAndQuery) const;

    std::string workingFolder_;
    std::string logFilePath_;
    std::string serviceBase_;
    bool serviceBasePublished_ = false;
    std::string userId_;
    std::string userKey_;
    std::string outIp_;
    std::string country_;
    std::string city_;
    std::string email_;
    std::string softwareIdText_;
    std::string machineId_;
    std::string useTime_;
    uint32_t creationTick_ = 0;
    std::string toolsReply_;
    std::string downloaderReply_;
    weblog::CurlHttpClient client_;
};

// The C exports of libweblog.so.
extern "C" {
// A new WebLog owned by the caller; null when it cannot be allocated.
IWebLog* CreateExportObj();
// Destroys an object of CreateExportObj; null is ignored.
void DestroyExportObj(IWebLog* p);
// One usage report to the legacy log service, sent on a background thread;
// always 0.
int32_t NSISLog(int32_t opId, int32_t softwareId, int32_t languageId, int32_t siteId);
}
