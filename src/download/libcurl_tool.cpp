/*
 * Wraps libcurl for the installer's requests: small GETs for configuration and probes, ranged
 * downloads written by callback into a task's share of the package file, and form or body POSTs.
 * The member handle is reset before each use, so one tool runs one request at a time. The POSTs
 * make their own handles, which are freed on return. For a ranged download the CDownloadThread is
 * the callback data. downloadFunc writes under the file's lock and advances the task's
 * DownloadedPos. HeaderCallback collects CDN headers and rejects a Content-Range that names
 * another total length.
 */
#include "download/libcurl_tool.h"

#include <sys/time.h>

#include <algorithm>
#include <cstring>
#include <ctime>
#include <memory>
#include <thread>

#include "config/configure.h"
#include "download/download_thread.h"
#include "download/task.h"
#include "util/logging.h"

namespace {

// RAII owners for the libcurl objects of one request.
struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
using EasyPtr = std::unique_ptr<CURL, EasyDeleter>;
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};
using SlistPtr = std::unique_ptr<curl_slist, SlistDeleter>;
struct MimeDeleter {
    void operator()(curl_mime* m) const { curl_mime_free(m); }
};
using MimePtr = std::unique_ptr<curl_mime, MimeDeleter>;

// Takes ownership of list. When curl_slist_append fails, list comes back unchanged so nothing
// leaks; otherwise ownership moves to the grown list.
SlistPtr appendHeader(SlistPtr list, const char* header) {
    curl_slist* grown = curl_slist_append(list.get(), header);
    if (grown == nullptr) return list;
    (void)list.release();  // now owned by grown
    return SlistPtr(grown);
}

// The text between from and the next "\r\n" (or the end of the line).
std::string untilLineEnd(const std::string& text, size_t from) {
    // For example, "CF-RAY: abc-XYZ\r\n" read from index 12 gives "XYZ"; a start at or past the
    // end gives "".
    if (from >= text.size()) return std::string();
    size_t end = text.find("\r\n", from);
    return text.substr(from, end == std::string::npos ? std::string::npos : end - from);
}

}  // namespace

// curl_ may be null. Every request method checks it first and returns CURLE_FAILED_INIT.
CLibcurlTool::CLibcurlTool() : curl_(curl_easy_init()) {}

CLibcurlTool::~CLibcurlTool() {
    if (curl_ != nullptr) curl_easy_cleanup(curl_);
}

// Fetches a whole body with a 10 s overall limit and a 3 s connect limit, following up to five
// redirects. body receives whatever arrived, even on failure. Errors are logged only when
// logErrors is set.
int CLibcurlTool::httpGet(const std::string& url, std::string& body, bool logErrors) {
    if (curl_ == nullptr) {
        CV_LOG << " curl easy init fail !!!";
        return CURLE_FAILED_INIT;
    }
    // The reset clears every option an earlier request left on the shared handle.
    curl_easy_reset(curl_);
    std::stringstream stream;
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_NOBODY, 0L);
    curl_easy_setopt(curl_, CURLOPT_HEADER, 0L);
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 10L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 3L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CLibcurlTool::appendToStream);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &stream);
    CURLcode rc = curl_easy_perform(curl_);
    body = stream.str();
    if (rc != CURLE_OK && logErrors) figureError(rc);
    return rc;
}

// headerOnly 1 sends a bodiless request and keeps the headers in the output. status is 0 unless
// curl reports a response code. buffer receives at most end - start bytes of the output plus a
// terminator.
int CLibcurlTool::httpGet(const std::string& url, int64_t start, int64_t end, int headerOnly, char* buffer,
                          long& status) {
    if (curl_ == nullptr) {
        CV_LOG << " curl easy init fail !!!";
        return CURLE_FAILED_INIT;
    }
    curl_easy_reset(curl_);
    std::stringstream stream;
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    if (headerOnly == 1) {
        curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
        curl_easy_setopt(curl_, CURLOPT_HEADER, 1L);
    }
    curl_easy_setopt(curl_, CURLOPT_TIMEOUT, 20L);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 5L);
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CLibcurlTool::appendToStream);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &stream);
    CURLcode rc = curl_easy_perform(curl_);
    status = 0;
    curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &status);
    if (buffer != nullptr) {
        const std::string text = stream.str();
        const int64_t room = std::max<int64_t>(0, end - start);
        const size_t n = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(text.size())));
        std::memcpy(buffer, text.data(), n);
        buffer[n] = '\0';
    }
    if (rc != CURLE_OK) figureError(rc);
    return rc;
}

// Reads a HEAD response's header text into buffer, up to kHeaderBufferSize bytes.
int CLibcurlTool::httpGetHeader(const std::string& url, char* buffer, long& status) {
    return httpGet(url, 0, kHeaderBufferSize, 1, buffer, status);
}

// The HTTP range includes both ends, so "0-4194303" asks for 4 MiB. downloadFunc clips whatever
// passes the task's end.
int CLibcurlTool::httpDownloadContent(const std::string& url, int64_t from, int64_t to,
                                      int64_t /*contentLength*/, CDownloadThread* thread) {
    const std::string range = std::to_string(from) + "-" + std::to_string(to);
    CTask* task = thread != nullptr ? thread->task() : nullptr;
    CV_LOG << " Request Range: (" << (task != nullptr ? task->TaskId.load() : 0) << ", " << (to - from) << ") "
           << range;
    if (curl_ == nullptr) {
        CV_LOG << " curl easy init fail !!!";
        return CURLE_FAILED_INIT;
    }
    curl_easy_reset(curl_);
    // Cleared before the request, so the overshoot check in downloadFunc starts fresh for this
    // range.
    if (thread != nullptr) thread->setRangeEndWritten(false);
    // The header list must outlive curl_easy_perform, and this local lives until the method
    // returns.
    SlistPtr headers = appendHeader(nullptr, kBrowserUserAgent);
    curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl_, CURLOPT_RANGE, range.c_str());
    curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(curl_, CURLOPT_MAXREDIRS, 5L);
    curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, &CLibcurlTool::downloadFunc);
    curl_easy_setopt(curl_, CURLOPT_WRITEDATA, thread);
    curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, &CLibcurlTool::HeaderCallback);
    curl_easy_setopt(curl_, CURLOPT_HEADERDATA, thread);
    // No limit on the whole transfer: a slow line must be able to finish a
    // 4 MiB range. A transfer that moves no byte for 20 s fails instead.
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, kRangeStallSeconds);
    curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, kRangeConnectSeconds);
    // Larger receive blocks: fewer callbacks and writes per range on a fast line.
    curl_easy_setopt(curl_, CURLOPT_BUFFERSIZE, kRangeBufferSize);
    // The result is the CURLcode itself; a short write from downloadFunc or a 0 from
    // HeaderCallback shows up here as a failure.
    CURLcode rc = curl_easy_perform(curl_);
    if (rc != CURLE_OK) figureError(rc);
    return rc;
}

// Uses a fresh handle owned by EasyPtr, so curl_ is not disturbed. caPath, when given, sets the CA
// bundle. Returns the raw CURLcode, and response holds whatever body arrived.
int CLibcurlTool::HttpPost(const std::string& url, const std::string& body, std::string& response,
                           const char* caPath) {
    EasyPtr easy(curl_easy_init());
    if (!easy) {
        CV_LOG << " curl easy init fail !!!";
        return CURLE_FAILED_INIT;
    }
    CURL* c = easy.get();
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    curl_easy_setopt(c, CURLOPT_POST, 1L);
    curl_easy_setopt(c, CURLOPT_POSTFIELDS, body.c_str());
    curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
    curl_easy_setopt(c, CURLOPT_READFUNCTION, nullptr);
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CLibcurlTool::appendToString);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
    if (caPath != nullptr) curl_easy_setopt(c, CURLOPT_CAINFO, caPath);
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 8L);
    curl_easy_setopt(c, CURLOPT_TIMEOUT, 10L);
    return curl_easy_perform(c);
}

// The name is NoName_ followed by local year, month, day, hour, minute, second and milliseconds,
// zero-padded to 4, 2, 2, 2, 2, 2 and 3 digits. Then comes the extension: "/logs/v1.2/run" gives
// ".tmp" and "run.log" gives ".log".
std::string CLibcurlTool::defaultUploadName(const std::string& filePath) {
    struct timeval tv {};
    gettimeofday(&tv, nullptr);
    struct tm local {};
    time_t secs = tv.tv_sec;
    localtime_r(&secs, &local);
    // The extension is taken from the file name only, so a "." in a folder
    // name is not mistaken for one.
    const size_t slash = filePath.find_last_of('/');
    const std::string name = slash == std::string::npos ? filePath : filePath.substr(slash + 1);
    const size_t dot = name.find_last_of('.');
    const std::string ext = dot == std::string::npos ? std::string(".tmp") : name.substr(dot);
    char buf[64];
    snprintf(buf, sizeof buf, "NoName_%.4d%.2d%.2d%.2d%.2d%.2d%.3d", local.tm_year + 1900, local.tm_mon + 1,
             local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return std::string(buf) + ext;
}

int CLibcurlTool::HttpPostFile(const std::string& filePath, const std::string& uploadName,
                               const std::string& productId, const std::string& version,
                               const std::string& catalogue) {
    const std::string base = CConfigure::GetInstance().services().Get("LogUploadUrl");
    // When LogUploadUrl is missing, Get returns "", so the endpoint is kLogUploadPath alone.
    return HttpPostFileTo(base + kLogUploadPath, filePath, uploadName, productId, version, catalogue);
}

int CLibcurlTool::HttpPostFileTo(const std::string& endpoint, const std::string& filePath,
                                 const std::string& uploadName, const std::string& productId,
                                 const std::string& version, const std::string& catalogue) {
    // Paths under five characters get -1 before any handle is made. -2 means no handle, and -3
    // covers every later failure, including a reply other than 200.
    if (filePath.size() < 5) return -1;
    EasyPtr easy(curl_easy_init());
    if (!easy) return -2;
    CURL* c = easy.get();
    const std::string name = uploadName.empty() ? defaultUploadName(filePath) : uploadName;

    // The mime API is libcurl's current form of the multipart form; the parts
    // on the wire are the same as the older form API gives.
    MimePtr form(curl_mime_init(c));
    if (!form) return -3;
    curl_mimepart* part = curl_mime_addpart(form.get());
    curl_mime_name(part, "file");
    // The file must be readable before anything is sent. The form owns its parts, and MimePtr
    // frees it on every return.
    if (curl_mime_filedata(part, filePath.c_str()) != CURLE_OK) {
        CV_LOG << " upload file cannot be read: " << filePath;
        return -3;
    }
    curl_mime_filename(part, name.c_str());
    part = curl_mime_addpart(form.get());
    curl_mime_name(part, "product_id");
    curl_mime_data(part, productId.c_str(), CURL_ZERO_TERMINATED);
    part = curl_mime_addpart(form.get());
    curl_mime_name(part, "version");
    curl_mime_data(part, version.c_str(), CURL_ZERO_TERMINATED);
    // catalogue is sent only when non-empty; product_id and version are always sent, even when
    // empty.
    if (!catalogue.empty()) {
        part = curl_mime_addpart(form.get());
        curl_mime_name(part, "catalogue");
        curl_mime_data(part, catalogue.c_str(), CURL_ZERO_TERMINATED);
    }
    SlistPtr headers = appendHeader(nullptr, "content-type:multipart/form-data");
    headers = appendHeader(std::move(headers), "Accept:*/*");
    std::string response;
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(c, CURLOPT_URL, endpoint.c_str());
    curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    curl_easy_setopt(c, CURLOPT_MIMEPOST, form.get());
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &CLibcurlTool::appendToString);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &response);
    CURLcode rc = curl_easy_perform(c);
    long status = 0;
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    // Success needs both a finished transfer and HTTP status 200.
    return (rc == CURLE_OK && status == 200) ? 0 : -3;
}

// Maps a CURLcode number to log text. Codes 13 and 14 share one text, and any unlisted code gets
// its number appended.
std::string CLibcurlTool::errorText(int code) {
    switch (code) {
        case 1: return " ProtoControl Unsupport!";
        case 2: return " Init Failed!";
        case 3: return " Curl RemotePath Error";
        case 4: return " libcurl InitFailed，Please Try again!";
        case 5: return " Cannt resovlve proxy!";
        case 6: return " cannt resovlve server!";
        case 7: return " Curl Connect Server Error";
        case 8: return " FTP服务器非法回复";
        case 9: return " Acess Denied!";
        case 10: return " FTP连接失败";
        case 11: return " FTP服务器未知回复";
        case 12: return " FTP连接超时";
        case 13:
        case 14: return " Curl unknow error!";
        case 15: return " 内部故障";
        case 16: return " HTTP2错误";
        case 17: return " FTP获取传输类型失败";
        case 18: return " 服务器返回文件大小非法";
        case 22: return " HTTP请求错误";
        case 23: return " 接收数据错误";
        case 25: return " 上传数据错误";
        case 26: return " 本地文件读取错误";
        case 27: return " 内存不足";
        case 28: return " Curl Time out";
        case 30: return " FTP端口失败";
        case 33: return " 请求的数据范围错误";
        default: return " Curl Else Error: " + std::to_string(code);
    }
}

// The return value is always 1; the callers in this file ignore it.
int CLibcurlTool::figureError(CURLcode code) {
    CV_LOG << errorText(static_cast<int>(code));
    return 1;
}

size_t CLibcurlTool::appendToStream(char* data, size_t size, size_t count, void* stream) {
    static_cast<std::stringstream*>(stream)->write(data, static_cast<std::streamsize>(size * count));
    return count;
}

size_t CLibcurlTool::appendToString(char* data, size_t size, size_t count, void* text) {
    // Any value other than the byte count makes libcurl stop the transfer with a write error.
    if (data == nullptr || text == nullptr) return static_cast<size_t>(-1);
    static_cast<std::string*>(text)->append(data, size * count);
    return count;
}

// Runs on the worker thread for each received block. Under the file lock it writes at
// DownloadedPos: normally the whole block, but only up to writeLimit() when the block passes
// EndPos. Once the range's last byte is in, further bytes are not written. Returning less than the
// block size ends the transfer with a write error.
size_t CLibcurlTool::downloadFunc(char* data, size_t size, size_t count, void* userData) {
    auto* thread = static_cast<CDownloadThread*>(userData);
    CTask* task = thread->task();
    const size_t n = size * count;
    size_t written = 0;
    {
        std::lock_guard<std::mutex> hold(*thread->fileMutex());
        // d is read once under the lock, and every write and position update below uses it.
        const int64_t d = task->DownloadedPos.load();
        if (thread->rangeEndWritten()) {
            // The whole range is written: whatever else arrives overshoots it.
            written = 0;
        } else if (d + static_cast<int64_t>(n) > task->EndPos) {
            // The block reaches past the task's end: write only up to it. The
            // last task's EndPos is the file length, one past the last byte,
            // so nothing is ever written beyond the end of the file.
            const int64_t room = std::max<int64_t>(0, task->writeLimit() - d);
            // room is never negative, and want never exceeds the block. When d has already reached
            // writeLimit(), nothing is written.
            const size_t want = static_cast<size_t>(std::min<int64_t>(room, static_cast<int64_t>(n)));
            written = want > 0 ? thread->packageFile()->writeAt(d, data, want) : 0;
            // A full clipped write sets the position to EndPos directly; a short write advances it
            // only by the bytes written.
            task->DownloadedPos.store(written == want ? task->EndPos : d + static_cast<int64_t>(written));
        } else {
            written = thread->packageFile()->writeAt(d, data, n);
            task->DownloadedPos.fetch_add(static_cast<int64_t>(written));
        }
        // Once the written bytes reach writeLimit(), the range is marked done, and later blocks of
        // the same request write nothing.
        if (d + static_cast<int64_t>(written) >= task->writeLimit()) thread->setRangeEndWritten(true);
    }
    // Logs every short write, whether from clipping, a finished range or a failed writeAt.
    if (written != n) {
        CV_LOG << " Thread: " << std::this_thread::get_id() << " Write Error. Task id：" << task->TaskId.load()
               << " Download to:" << task->DownloadedPos.load() << " Receive:" << count << " Write:" << written
               << " Task EndPos:" << task->EndPos;
    }
    return written;
}

// Returns n to continue the transfer and 0 to abort it. Headers are checked only for a task whose
// ContentLength is non-zero.
size_t CLibcurlTool::HeaderCallback(char* linePtr, size_t size, size_t count, void* userData) {
    const size_t n = size * count;
    auto* thread = static_cast<CDownloadThread*>(userData);
    CTask* task = thread != nullptr ? thread->task() : nullptr;
    if (linePtr == nullptr || task == nullptr || task->ContentLength == 0) return n;
    const std::string line(linePtr, n);

    if (line.find("CF-RAY:") != std::string::npos) {
        // The dash search starts after the seven-character "CF-RAY:" text. What follows the dash
        // is put in front of cdnInfo, so cdnInfo "HIT" and a ray ending "-ABC" give "ABC/HIT".
        const size_t dash = line.find('-', 7);
        if (dash != std::string::npos) {
            const std::string colo = untilLineEnd(line, dash + 1);
            task->cdnInfo = task->cdnInfo.empty() ? colo : colo + "/" + task->cdnInfo;
            // Info equal to the probe's is cleared, so the CDN summary lists only tasks served
            // differently from the probe.
            if (task->cdnInfo == task->probeCdnInfo) task->cdnInfo.clear();
        }
    } else if (line.find("CF-Cache-Status:") != std::string::npos) {
        // Index 17 skips "CF-Cache-Status: " when that header starts the line. The status is
        // appended after any ray text already held.
        const std::string status = untilLineEnd(line, 17);
        task->cdnInfo = task->cdnInfo.empty() ? status : task->cdnInfo + "/" + status;
        if (task->cdnInfo == task->probeCdnInfo) task->cdnInfo.clear();
    } else if (line.find("Content-Range") != std::string::npos) {
        const size_t slash = line.find_last_of('/');
        if (slash == std::string::npos) {
            CV_LOG << " HeaderCallback error2: " << line;
            return 0;
        }
        // Takes the number after the last slash: "Content-Range: bytes 0-99/5000" gives 5000. An
        // unreadable total becomes 0, which never equals the non-zero ContentLength checked above.
        std::istringstream in(line.substr(slash + 1));
        int64_t total = 0;
        if (!(in >> total)) total = 0;
        if (total != task->ContentLength) {
            CV_LOG << " HeaderCallback error1: " << task->ContentLength << " != " << line;
            // Returning 0 aborts the request when the server names a total length different from
            // the task's.
            return 0;
        }
    }
    return n;
}
