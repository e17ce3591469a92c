/*
 * Runs one supervised download attempt and verifies finished files by MD5. SuperDownloadFile
 * builds a CDownloader, initialises it and starts it, then polls it every kSuperviseIntervalMs.
 * The attempt ends on an exit request, a dead network, a stall, too many failed requests or the
 * driver stopping by itself. The early exits share one teardown lambda and the natural stop
 * repeats its steps, so cdnSummary is set on every path. The lowest and highest speeds seen stay
 * in speedLow_ and speedHigh_ for the caller.
 */
#include "download/download_impl.h"

#include <openssl/evp.h>
#include <sys/stat.h>

#include <cstdio>
#include <memory>
#include <thread>

#include "config/configure.h"
#include "download/downloader.h"
#include "platform/os/network_alive.h"
#include "telemetry/single_user_log.h"
#include "util/logging.h"

namespace {

struct FileCloser {
    void operator()(FILE* f) const {
        if (f != nullptr) std::fclose(f);
    }
};
struct MdCtxDeleter {
    void operator()(EVP_MD_CTX* c) const { EVP_MD_CTX_free(c); }
};

// The MD5 of a whole file as 32 lower-case hex digits; a file that cannot be
// opened hashes as empty input.
std::string md5OfFile(const std::string& path) {
    // Both owners free their objects on every return. That includes the early return when the
    // context or MD5 cannot be set up, which gives "" so checkMD5 reports 0.
    std::unique_ptr<EVP_MD_CTX, MdCtxDeleter> ctx(EVP_MD_CTX_new());
    if (!ctx || EVP_DigestInit_ex(ctx.get(), EVP_md5(), nullptr) != 1) return std::string();
    std::unique_ptr<FILE, FileCloser> f(std::fopen(path.c_str(), "rb"));
    if (f) {
        // A 1 MiB heap buffer, reused for every block, so memory use does not grow with the file
        // size.
        std::unique_ptr<unsigned char[]> buf(new unsigned char[1 << 20]);
        size_t n;
        while ((n = std::fread(buf.get(), 1, 1 << 20, f.get())) > 0) EVP_DigestUpdate(ctx.get(), buf.get(), n);
    }
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    // For MD5, len becomes 16, which yields 32 hex digits below.
    EVP_DigestFinal_ex(ctx.get(), digest, &len);
    static const char* hex = "0123456789abcdef";
    std::string out;
    // Each byte gives two digits, high nibble first, so 0xA3 becomes "a3".
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[digest[i] >> 4];
        out += hex[digest[i] & 15];
    }
    return out;
}

int64_t fileSize(const std::string& path) {
    struct stat st {};
    // A missing file counts as size 0, so the size check treats it as too small.
    return ::stat(path.c_str(), &st) == 0 ? static_cast<int64_t>(st.st_size) : 0;
}

}  // namespace

// With 2 processors, 2*8/5 is 3, which is raised to 4; 10 processors give 16. If
// hardware_concurrency reports 0, the result is also 4.
int CDownLoadImpl::defaultThreadCount() {
    const int cpus = static_cast<int>(std::thread::hardware_concurrency());
    return std::max(4, cpus * 8 / 5);
}

int CDownLoadImpl::SuperDownloadFile(const std::string& url, const std::string& localPath, std::string& cdnSummary,
                                     bool reportFlag, bool sizeCheck) {
    // The task-info file sits beside the package with ".xml" appended. Both are registered as
    // temporary files before any work starts.
    const std::string taskInfoPath = localPath + ".xml";
    const int threadCount = threadCount_ > 0 ? threadCount_ : defaultThreadCount();
    CV_LOG << "CPU core num is " << threadCount;
    CConfigure& config = CConfigure::GetInstance();
    config.addTempFile(localPath);
    config.addTempFile(taskInfoPath);
    // Reset so that an attempt ending before any byte arrives reports the placeholders, not the
    // previous download's speeds.
    speedLow_ = "min";
    speedHigh_ = "max";

    CDownloader downloader(url, localPath, taskInfoPath, threadCount);
    // Every exit after the attempt was set up: stop the driver, wait for it,
    // take the CDN summary and release the tasks and threads.
    auto endAttempt = [&](int result) {
        downloader.stop();
        downloader.waitDriver(CDownloader::kDriverWaitMs);
        cdnSummary = downloader.getCdnSummary();
        downloader.finish();
        return result;
    };

    const int init = downloader.downloadInit(reportFlag ? "Download" : "");
    // Even this failure goes through endAttempt, because the constructor already started the
    // driver thread.
    if (init != DownloadSuccess) return endAttempt(init);

    const int64_t length = downloader.contentLength();
    const std::string remote = downloader.remotePath();
    downloader.start();
    int64_t last = 0;
    uint32_t lastTick = cvos::GetTickCount();
    int64_t lowSpeed = -1;
    int64_t highSpeed = -1;
    for (;;) {
        if (config.getExitRequested()) {
            CV_LOG << "force exit all thread";
            return endAttempt(ForceExit);
        }
        int netError = 0;
        // The attempt ends only on a negative answer with netError 0. A check that failed with an
        // error code lets the download continue.
        if (!cvos::IsNetworkAlive(remote, netError) && netError == 0) {
            CV_LOG << "network is  no  alive";
            return endAttempt(NetworkDown);
        }
        const DownloadProgress p = downloader.getProgress();
        // Speed comes from the driver's cumulative bytes and time: 5 000 000 bytes over 2 500 ms
        // gives 2 000 000 B/s. Only turns with new bytes update the speed extremes and move the
        // stall clock to the snapshot's tick.
        if (p.downloadedBytes > last) {
            last = p.downloadedBytes;
            lastTick = p.tick;
            const int64_t speed = p.downloadTime > 0 ? p.downloadedBytes * 1000 / p.downloadTime : 0;
            if (lowSpeed < 0 || speed < lowSpeed) {
                lowSpeed = speed;
                speedLow_ = p.averageSpeedText;
            }
            if (highSpeed < 0 || speed > highSpeed) {
                highSpeed = speed;
                speedHigh_ = p.averageSpeedText;
            }
        } else if (p.downloadedBytes == last &&
                   static_cast<int32_t>(p.tick - lastTick) >= static_cast<int32_t>(kNoProgressMs)) {
            // Signed: the first snapshot may predate lastTick.
            CV_LOG << "too long no speed:";
            return endAttempt(NoProgress);
        }
        // For example, with 20 tasks the 61st failed request ends the attempt.
        if (p.requestTimes > 3 * downloader.tasksCount()) {
            CV_LOG << " ---cdn fail:" << p.requestTimes << " > 3 * " << downloader.tasksCount();
            return endAttempt(TooManyFailedRequests);
        }
        // In this method stop is called only inside endAttempt, which returns, so a stopping state
        // seen here was set by the driver itself.
        if (downloader.state() != DownloaderStopping) {
            if (owner_ != nullptr) owner_->OnDownloadProgress(p.downloadedBytes, length);
            cvos::SleepMs(kSuperviseIntervalMs);
            continue;
        }
        // The driver stopped by itself: every task complete, or no work left.
        downloader.waitDriver(CDownloader::kDriverWaitMs);
        cdnSummary = downloader.getCdnSummary();
        const bool dispatched = downloader.dispatched();
        downloader.finish();
        // finish does not touch the driver's last published byte total, so this snapshot still
        // holds it. Fewer bytes than the content length reports Incomplete.
        const DownloadProgress done = downloader.getProgress();
        if (done.downloadedBytes < length) return Incomplete;
        if (sizeCheck && fileSize(localPath) < kMinimumFileSize) return FileTooSmall;
        // When the driver never handed out tasks, no transfer ran, so the owner is just told the
        // file is complete. Speeds are logged and reported only after tasks were dispatched.
        if (dispatched) {
            CV_LOG << " Average speed: " << done.averageSpeedText;
            CSingleUserLog::GetInstance().AddUserLog("DownloadSpeed", "CDN", done.averageSpeedText.c_str(), false);
            CV_LOG << " Download speed range " << speedLow_ << " - " << speedHigh_;
        } else if (owner_ != nullptr) {
            owner_->OnDownloadProgress(length, length);
        }
        return DownloadSuccess;
    }
}

int CDownLoadImpl::checkMD5(const std::string& path, const std::string& md5, const std::string& md5Extra,
                            const std::string& /*version*/) {
    // An empty digest from a failed hash set-up never counts as a match, even when md5Extra is
    // empty.
    const std::string digest = md5OfFile(path);
    const int result = (!digest.empty() && (digest == md5 || digest == md5Extra)) ? 1 : 0;
    CV_LOG << " MD5 of file " << path << " is " << digest << ", result " << result;
    return result;
}
