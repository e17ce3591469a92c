// CLibcurlTool: the installer's one HTTP client. Each object owns one libcurl
// easy handle for its whole life and performs one request at a time on it;
// every operation resets the handle first, so no option leaks from one request
// into the next. Objects are never shared between threads.
#pragma once

#include <curl/curl.h>

#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>

class CDownloadThread;

class CLibcurlTool {
public:
    CLibcurlTool();
    ~CLibcurlTool();
    CLibcurlTool(const CLibcurlTool&) = delete;
    CLibcurlTool& operator=(const CLibcurlTool&) = delete;

    bool hasHandle() const { return curl_ != nullptr; }

    // A plain GET whose body (whatever arrived, also on failure) is returned.
    int httpGet(const std::string& url, std::string& body, bool logErrors);
    // A GET whose received text (the headers when headerOnly is 1) is copied
    // into buffer, at most end - start characters plus a terminator; status
    // receives the code of the last response after redirects.
    int httpGet(const std::string& url, int64_t start, int64_t end, int headerOnly, char* buffer,
                long& status);
    // A header-only request; buffer must hold kHeaderBufferSize + 1 characters.
    int httpGetHeader(const std::string& url, char* buffer, long& status);
    // One ranged GET of a task into the package file of the calling thread.
    int httpDownloadContent(const std::string& url, int64_t from, int64_t to, int64_t contentLength,
                            CDownloadThread* thread);
    // A form POST on a fresh handle of its own; caPath may be null.
    int HttpPost(const std::string& url, const std::string& body, std::string& response,
                 const char* caPath = nullptr);
    // Uploads one file as multipart/form-data to the log-collection service:
    // 0 on status 200, -1 for a path shorter than 5 characters, -2 when no
    // handle could be created, -3 otherwise.
    int HttpPostFile(const std::string& filePath, const std::string& uploadName,
                     const std::string& productId, const std::string& version,
                     const std::string& catalogue);
    // Same, to an explicit endpoint (the log-collection URL of the settings
    // followed by "/v1/productLogUpload" in normal use).
    int HttpPostFileTo(const std::string& endpoint, const std::string& filePath,
                       const std::string& uploadName, const std::string& productId,
                       const std::string& version, const std::string& catalogue);

    // Logs one line naming a libcurl failure; always 1.
    static int figureError(CURLcode code);
    // The text figureError logs for a code.
    static std::string errorText(int code);

    // Transfer callbacks (libcurl signatures).
    static size_t appendToStream(char* data, size_t size, size_t count, void* stream);
    static size_t appendToString(char* data, size_t size, size_t count, void* text);
    static size_t downloadFunc(char* data, size_t size, size_t count, void* thread);
    static size_t HeaderCallback(char* line, size_t size, size_t count, void* thread);

    // The upload name used when none is given, from the local time and the
    // extension of the file path.
    static std::string defaultUploadName(const std::string& filePath);

    static constexpr int64_t kHeaderBufferSize = 2000;
    // A ranged GET fails when no byte moves for this long.
    static constexpr long kRangeStallSeconds = 20;
    static constexpr long kRangeConnectSeconds = 3;
    static constexpr long kRangeBufferSize = 256 * 1024;
    static constexpr const char* kLogUploadPath = "/v1/productLogUpload";
    static constexpr const char* kBrowserUserAgent =
        "User-Agent:Mozilla/5.0 (Windows NT 6.1; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
        "Chrome/62.0.3202.75 Safari/537.36";

private:
    CURL* curl_;
};
