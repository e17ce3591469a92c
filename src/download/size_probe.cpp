// The size probe of CDownloadTaskManager: a header-only request that follows
// redirects, notes which CDN serves the file and reads its length.
#include <curl/curl.h>

#include <memory>
#include <sstream>

#include "config/configure.h"
#include "download/libcurl_tool.h"
#include "download/task_manager.h"
#include "platform/os/thread.h"
#include "telemetry/single_user_log.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace {

// Returns the text from `from` up to the next CRLF, or to the end when there is none; a start past
// the end gives "". For example, "X-Cache: HIT\r\n" read from 9 gives "HIT".
std::string untilLineEnd(const std::string& text, size_t from) {
    if (from >= text.size()) return std::string();
    size_t end = text.find("\r\n", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

// A stream read of a 64-bit integer: skips leading blanks, stops at the first
// non-digit; nothing parsable gives 0.
int64_t readInt64(const std::string& text) {
    std::istringstream in(text);
    int64_t v = 0;
    if (!(in >> v)) return 0;
    return v;
}

// A Location value may be relative; the next probe needs an absolute URL.
std::string resolveAgainst(const std::string& base, const std::string& location) {
    struct UrlDeleter {
        void operator()(CURLU* u) const { curl_url_cleanup(u); }
    };
    std::unique_ptr<CURLU, UrlDeleter> u(curl_url());
    // Any parse failure keeps the Location value unchanged. Setting a second, relative URL on a
    // handle that already holds the base makes libcurl resolve it against that base.
    if (!u || curl_url_set(u.get(), CURLUPART_URL, base.c_str(), 0) != CURLUE_OK) return location;
    if (curl_url_set(u.get(), CURLUPART_URL, location.c_str(), 0) != CURLUE_OK) return location;
    char* out = nullptr;
    if (curl_url_get(u.get(), CURLUPART_URL, &out, 0) != CURLUE_OK || out == nullptr) return location;
    std::string result(out);
    curl_free(out);
    return result;
}

// The CDN description of a header block, or "" when none is recognised.
std::string cdnDescription(const std::string& h) {
    // Both headers must be present for the Cloudflare form. The offset 7 skips "CF-Ray:", and 17
    // skips "CF-Cache-Status:" and its space. With "CF-Ray: 8a1b-FRA" and "CF-Cache-Status: HIT",
    // the result is "FRA/HIT".
    const size_t statusAt = h.find("CF-Cache-Status:");
    const size_t rayAt = h.find("CF-Ray:");
    if (statusAt != std::string::npos && rayAt != std::string::npos) {
        const size_t dash = h.find('-', rayAt + 7);
        if (dash != std::string::npos) {
            const std::string status = untilLineEnd(h, statusAt + 17);
            const size_t rayEnd = h.find("\r\n", rayAt);
            const std::string colo =
                h.substr(dash + 1, rayEnd == std::string::npos || rayEnd < dash ? std::string::npos : rayEnd - dash - 1);
            CV_LOG << " Cdn result: " << status << ", " << colo;
            return colo + "/" + status;
        }
    }
    // Otherwise the X-Cache value is taken as it stands; the offset 9 skips "X-Cache: " including
    // the space.
    const size_t xcache = h.find("X-Cache: ");
    if (xcache != std::string::npos) {
        const std::string text = untilLineEnd(h, xcache + 9);
        CV_LOG << " Cdn result: " << text;
        return text;
    }
    return std::string();
}

void reportPackageSize(int64_t length) {
    // The length is truncated to whole MiB before labelling. Any current sub-program other than -1
    // files the size under the ChToolKit funnel keys instead.
    const std::string label = FuntionImpl::MakeRangeLabel(length / 1048576, 100, "MB");
    if (CConfigure::GetInstance().getCurrentSubProgram() != -1) {
        CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "ChToolKitPackageSize", "ChToolKitPackageSizeType",
                                                        label);
    } else {
        CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "PackageSize", "PackageSizeType", label);
    }
}

}  // namespace

int64_t CDownloadTaskManager::getContentLength(int& err, std::string& cdnInfo) {
    // A finished probe is cached: later calls return its length and CDN text without a request and
    // leave err untouched. That includes a cached 0 from the redirect limit or an unparsable
    // length. Only the return taken when no length header is present skips the cache.
    if (probedLength != -1) {
        cdnInfo = probedCdnInfo;
        return probedLength;
    }
    err = 0;
    int attempts = 0;
    CLibcurlTool probe;
    std::string h;
    for (;;) {
        CV_LOG << "befor getContentLength GetHeader";
        const uint64_t began = cvos::GetTickCount64();
        // The buffer is zero-filled and one character longer than kHeaderBufferSize, as
        // httpGetHeader requires; `h = buffer` then copies up to the first NUL.
        char buffer[CLibcurlTool::kHeaderBufferSize + 1] = {0};
        long status = 0;
        err = probe.httpGetHeader(RemotePath, buffer, status);
        const int64_t seconds = static_cast<int64_t>((cvos::GetTickCount64() - began) / 1000);
        CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "ObtainInstallationPackageTime",
                                                        "InstallationPackageTimeInterval",
                                                        FuntionImpl::MakeRangeLabel(seconds, 3, "s"));
        CV_LOG << "after getContentLength GetHeader";
        ++attempts;
        h = buffer;

        const std::string description = cdnDescription(h);
        if (!description.empty()) {
            cdnInfo = description;
            CSingleUserLog::GetInstance().AddUserLog("Download", "3.CDNStatus", description.c_str(), false);
            CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "CDNStatus", "CDNType", description);
        }

        // The loop probes again only while the header text contains "Location:", which
        // "Content-Location:" also matches.
        const size_t locationAt = h.find("Location:");
        if (locationAt == std::string::npos) break;
        const size_t valueAt = h.find(": ", locationAt);
        std::string value = valueAt == std::string::npos ? std::string() : untilLineEnd(h, valueAt + 2);
        // When the value carries "back_url=", everything after it becomes the next URL.
        const size_t back = value.find("back_url=");
        if (back != std::string::npos) value = value.substr(back + 9);
        // RemotePath itself is overwritten, so the next round and everything after this probe use
        // the resolved URL.
        if (!value.empty()) RemotePath = resolveAgainst(RemotePath, value);
        // libcurl gave up on redirects and the round limit is reached: the result is recorded,
        // reported and cached as 0.
        if (err == CURLE_TOO_MANY_REDIRECTS && attempts >= kMaxProbeRounds) {
            CV_LOG << " Get Contentlength = " << 0 << ", error CURLE_TOO_MANY_REDIRECTS";
            reportPackageSize(0);
            probedLength = 0;
            probedCdnInfo = cdnInfo;
            return 0;
        }
        if (attempts >= kMaxProbeRounds) {
            // Location headers without libcurl giving up (a "Content-Location"
            // header, or a chain that keeps moving): take what the last probe
            // answered instead of probing for ever.
            CV_LOG << " probe still redirected after " << attempts << " rounds: " << RemotePath;
            break;
        }
    }

    // Content-Range is preferred. Its total after the slash is read, so "Content-Range: bytes
    // 0-0/52428800" gives 52428800. The slice ends at a following "Server:" header so that a later
    // slash is not picked up.
    const size_t rangeAt = h.find("Content-Range:");
    const size_t lengthAt = h.find("Content-Length:");
    // When there is no length header, 0 is returned without reporting or caching, so a retry sends
    // a fresh probe.
    if (rangeAt == std::string::npos && lengthAt == std::string::npos) return 0;
    int64_t length = 0;
    if (rangeAt != std::string::npos) {
        const size_t serverAt = h.find("Server:", rangeAt);
        const std::string range =
            h.substr(rangeAt, serverAt == std::string::npos ? std::string::npos : serverAt - rangeAt);
        const size_t slash = range.find('/');
        length = slash == std::string::npos ? 0 : readInt64(range.substr(slash + 1));
    } else {
        // The offset 15 skips "Content-Length:", and readInt64 skips the blank that follows.
        length = readInt64(h.substr(lengthAt + 15));
    }
    CV_LOG << " Get Contentlength = " << length;
    reportPackageSize(length);
    probedLength = length;
    probedCdnInfo = cdnInfo;
    return length;
}

int64_t CDownloadTaskManager::probeWithRetries(const std::string& reportTag, int& err, std::string& cdnInfo) {
    // Each try adds one record: "Success" ends the loop, and a failure adds "error:<err>". Because
    // getContentLength caches, a retry only re-probes after the no-length-header return.
    std::vector<std::string> records;
    int64_t length = 0;
    for (int i = 0; i < kProbeTries; ++i) {
        length = getContentLength(err, cdnInfo);
        if (length > 0) {
            records.emplace_back("Success");
            CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "DownloadState", "DownloadStateType",
                                                            "Success");
            break;
        }
        const std::string text = "error:" + std::to_string(err);
        CSingleUserLog::GetInstance().AddUserLog_funnel("Download", "DownloadState", "DownloadStateType", text);
        records.push_back(text);
        cvos::SleepMs(100);
    }
    while (records.size() < static_cast<size_t>(kProbeTries)) records.emplace_back("Null");
    if (!reportTag.empty()) {
        const std::string summary =
            records[0] + "/" + records[1] + "/" + records[2] + "/" + records[3] + "/" + records[4];
        CSingleUserLog::GetInstance().AddUserLog("Other", "Download", summary.c_str(), false);
        CV_LOG << " GetSize: " << reportTag << ", " << summary;
    }
    return length;
}
