/*
 * Sends HTTP requests through libcurl. Post and Get both run perform, which builds a fresh easy
 * handle for each call, copies the proxy under the lock, sets the options and runs the transfer.
 * perform then stores the status and body under the calling thread's id, where GetResponseCode and
 * GetResponse read them back, so a thread must read its result after its own request. Failures go
 * to AppendClientLog, which writes only when a Logs folder already exists beside the executable.
 */
#include "curl_http_client.h"

#include <curl/curl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <memory>

namespace weblog {
namespace {

struct EasyDeleter {
    void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct SlistDeleter {
    void operator()(curl_slist* l) const { curl_slist_free_all(l); }
};

// libcurl write callback that appends each chunk to the string given as WRITEDATA. It reports
// every byte as taken, since any other count makes libcurl abort the transfer.
size_t AppendBody(char* data, size_t size, size_t count, void* user) {
    static_cast<std::string*>(user)->append(data, size * count);
    return size * count;
}

// Returns the folder with its trailing slash, so '/opt/app/bin/tool' gives '/opt/app/bin/' and a
// log folder of '/opt/app/bin/Logs'. When the link cannot be read the result is empty and 'Logs'
// is looked up relative to the working directory.
std::string ExecutableFolder() {
    char buf[4096];
    ssize_t n = readlink("/proc/self/exe", buf, sizeof buf - 1);
    if (n <= 0) return {};
    std::string path(buf, static_cast<size_t>(n));
    auto slash = path.rfind('/');
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

}  // namespace

void AppendClientLog(const std::string& message) {
    std::string folder = ExecutableFolder() + "Logs";
    struct stat st{};
    // The folder is never created here, so logging stays off until it exists.
    if (stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return;
    std::time_t now = std::time(nullptr);
    std::tm tmv{};
    localtime_r(&now, &tmv);
    char stamp[64];
    // Fields are not zero-padded: a time of 9:07:05 prints as '9:7:5'.
    std::snprintf(stamp, sizeof stamp, "[%u/%u/%u-%u:%u:%u] ", tmv.tm_year + 1900, tmv.tm_mon + 1, tmv.tm_mday,
                  tmv.tm_hour, tmv.tm_min, tmv.tm_sec);
    std::unique_ptr<FILE, int (*)(FILE*)> f(std::fopen((folder + "/.log").c_str(), "a"), &std::fclose);
    if (!f) return;
    std::fputs(stamp, f.get());
    // No newline is added; each caller's message ends with its own.
    std::fputs(message.c_str(), f.get());
}

int CurlHttpClient::Post(const std::string& url, const std::string& headerLine, const std::string& body) {
    return perform(url, headerLine, &body);
}

int CurlHttpClient::Get(const std::string& url, const std::string& headerLine) {
    return perform(url, headerLine, nullptr);
}

// After a failed transfer this is 0, since perform stores status 0 in that case.
long CurlHttpClient::GetResponseCode() const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = results_.find(std::this_thread::get_id());
    return it == results_.end() ? 200 : it->second.status;
}

std::string CurlHttpClient::GetResponse() const {
    std::lock_guard<std::mutex> g(lock_);
    auto it = results_.find(std::this_thread::get_id());
    return it == results_.end() ? std::string() : it->second.body;
}

void CurlHttpClient::SetProxy(const std::string& proxy) {
    std::lock_guard<std::mutex> g(lock_);
    proxy_ = proxy;
}

// Overwrites the calling thread's entry, so each thread sees only its latest request; entries of
// finished threads stay in the map.
void CurlHttpClient::store(Result r) {
    std::lock_guard<std::mutex> g(lock_);
    results_[std::this_thread::get_id()] = std::move(r);
}

int CurlHttpClient::perform(const std::string& url, const std::string& headerLine, const std::string* postBody) {
    std::unique_ptr<CURL, EasyDeleter> curl(curl_easy_init());
    if (!curl) {
        AppendClientLog("Failed to create a libcurl handle\n");
        return CURLE_FAILED_INIT;
    }
    CURL* c = curl.get();
    std::string proxy;
    {
        std::lock_guard<std::mutex> g(lock_);
        // Copying the proxy under the lock keeps a concurrent SetProxy from changing the string
        // libcurl reads during the transfer.
        proxy = proxy_;
    }
    char msg[128];
    CURLcode rc = curl_easy_setopt(c, CURLOPT_URL, url.c_str());
    if (rc != CURLE_OK) {
        std::snprintf(msg, sizeof msg, "Failed to set CURLOPT_URL [%d]\n", rc);
        AppendClientLog(msg);
        return rc;
    }
    // The header list must stay alive until curl_easy_perform returns, so it is held in this scope
    // rather than freed after setopt.
    std::unique_ptr<curl_slist, SlistDeleter> headers;
    if (!headerLine.empty()) {
        headers.reset(curl_slist_append(nullptr, headerLine.c_str()));
        curl_easy_setopt(c, CURLOPT_HTTPHEADER, headers.get());
    }
    if (postBody) {
        rc = curl_easy_setopt(c, CURLOPT_POST, 1L);
        if (rc != CURLE_OK) {
            std::snprintf(msg, sizeof msg, "Failed to set CURLOPT_POST [%d]\n", rc);
            AppendClientLog(msg);
            return rc;
        }
        // The size is set so libcurl sends exactly that many bytes instead of measuring the body
        // with strlen, which would stop at a zero byte. POSTFIELDS does not copy, so the caller's
        // body must live through the transfer.
        curl_easy_setopt(c, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(postBody->size()));
        curl_easy_setopt(c, CURLOPT_POSTFIELDS, postBody->c_str());
    }
    std::string body;
    curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, &AppendBody);
    curl_easy_setopt(c, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
    // An empty string asks for every encoding libcurl supports, and the response is decoded before
    // AppendBody sees it.
    curl_easy_setopt(c, CURLOPT_ACCEPT_ENCODING, "");
    curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT_MS, connectTimeoutMs);
    curl_easy_setopt(c, CURLOPT_TIMEOUT_MS, totalTimeoutMs);
    curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
    // Keeps libcurl from using signals for its time-outs, which matters when several threads run
    // requests.
    curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
    if (!proxy.empty()) curl_easy_setopt(c, CURLOPT_PROXY, proxy.c_str());
    rc = curl_easy_perform(c);
    if (rc != CURLE_OK) {
        std::snprintf(msg, sizeof msg, "Failed to perform request [%d]\n", rc);
        AppendClientLog(msg);
        // An empty result is stored on failure, so the thread does not read the body of an earlier
        // request.
        store(Result{0, std::string()});
        return rc;
    }
    long status = 0;
    // The status is that of the last response, after any redirects that were followed.
    curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &status);
    store(Result{status, std::move(body)});
    return CURLE_OK;
}

}  // namespace weblog
