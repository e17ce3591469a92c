// CDownLoadImpl: downloads one remote file into one local file with several
// parallel ranged requests, resuming from the task-info file when possible,
// supervising the network, stalls and failures; and checks a file's MD5.
#pragma once

#include <cstdint>
#include <string>

#include "download/download_result.h"

// Receives progress while a download runs (the main window).
class IDownloadProgressOwner {
public:
    virtual ~IDownloadProgressOwner() = default;
    virtual void OnDownloadProgress(int64_t downloaded, int64_t total) = 0;
};

class CDownLoadImpl {
public:
    explicit CDownLoadImpl(IDownloadProgressOwner* owner = nullptr) : owner_(owner) {}

    // Returns an EnumErrorCode. cdnSummary receives the CDN summary on every
    // exit after the attempt was set up.
    int SuperDownloadFile(const std::string& url, const std::string& localPath, std::string& cdnSummary,
                          bool reportFlag, bool sizeCheck);
    // 1 when the file's MD5 (lower-case hex) equals md5 or md5Extra, else 0.
    int checkMD5(const std::string& path, const std::string& md5, const std::string& md5Extra,
                 const std::string& version);

    // The worker count: processors * 8 / 5, at least 4.
    static int defaultThreadCount();
    // 0 (the default) uses defaultThreadCount(); tools and tests may choose.
    void setThreadCount(int count) { threadCount_ = count; }
    // Lowest and highest average speed seen during the last download.
    const std::string& speedLow() const { return speedLow_; }
    const std::string& speedHigh() const { return speedHigh_; }

    // The supervision loop's pause between turns.
    static constexpr uint32_t kSuperviseIntervalMs = 10;
    static constexpr uint32_t kNoProgressMs = 30000;
    static constexpr int64_t kMinimumFileSize = 1048576;

private:
    IDownloadProgressOwner* owner_;
    int threadCount_ = 0;
    std::string speedLow_ = "min";
    std::string speedHigh_ = "max";
};
