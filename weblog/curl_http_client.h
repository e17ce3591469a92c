// CurlHttpClient: the telemetry library's HTTP client over libcurl. Every
// request uses a fresh easy handle; the body and status of the last request
// are kept per calling thread so that threads sharing one client each read
// their own result.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>

namespace weblog {

class CurlHttpClient {
public:
    CurlHttpClient() = default;
    CurlHttpClient(const CurlHttpClient&) = delete;
    CurlHttpClient& operator=(const CurlHttpClient&) = delete;

    // POST with one header line (may be empty) and the body; libcurl code.
    int Post(const std::string& url, const std::string& headerLine, const std::string& body);
    // GET with one header line (may be empty); libcurl code.
    int Get(const std::string& url, const std::string& headerLine);
    // Status of the calling thread's last request, 200 when none was recorded.
    long GetResponseCode() const;
    // Body of the calling thread's last request.
    std::string GetResponse() const;
    // Proxy for later requests ("" = none).
    void SetProxy(const std::string& proxy);

    // Connection and total time-outs (30 s and 40 s).
    long connectTimeoutMs = 30000;
    long totalTimeoutMs = 40000;

private:
    struct Result {
        long status = 200;
        std::string body;
    };
    int perform(const std::string& url, const std::string& headerLine, const std::string* postBody);
    void store(Result r);

    mutable std::mutex lock_;  // guards results_ and proxy_
    std::map<std::thread::id, Result> results_;
    std::string proxy_;
};

// Appends "[y/m/d-h:m:s] message" to Logs/.log beside the executable when that
// folder exists.
void AppendClientLog(const std::string& message);

}  // namespace weblog
