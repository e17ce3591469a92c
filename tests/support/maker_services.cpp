/*
 * Test-side helpers around a Python services process. MakerServices spawns it with python3, learns
 * its loopback port from a file the script writes, and kills it in the destructor. Every query and
 * fault change goes over HTTP to the /__control paths through the small libcurl Request helper.
 * Control uses GET only for the request list and POST for everything else. Any status other than
 * 200 yields an empty body, which Requests turns into an empty JSON array.
 */
#include "maker_services.h"

#include <curl/curl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

extern char** environ;

namespace cvtest {
namespace {

// libcurl write callback: appends each chunk to the std::string given as WRITEDATA and returns the
// full size, since a shorter return makes curl abort the transfer.
size_t Append(char* data, size_t size, size_t n, void* out) {
    static_cast<std::string*>(out)->append(data, size * n);
    return size * n;
}

// Returns the HTTP status, or -1 when curl cannot be created or the transfer fails; a non-null
// post makes it a JSON POST, and without a body pointer the reply goes to a local sink.
long Request(const std::string& url, const std::string* post, std::string* body) {
    CURL* curl = curl_easy_init();
    if (!curl) return -1;
    std::string sink;
    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, Append);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, body ? body : &sink);
    curl_easy_setopt(curl, CURLOPT_TIMEOUT, 30L);
    // "*" stops proxy environment variables from redirecting loopback requests.
    curl_easy_setopt(curl, CURLOPT_NOPROXY, "*");
    curl_slist* headers = nullptr;
    if (post) {
        headers = curl_slist_append(headers, "Content-Type: application/json");
        curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
        curl_easy_setopt(curl, CURLOPT_POSTFIELDS, post->c_str());
        curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(post->size()));
    }
    long status = -1;
    if (curl_easy_perform(curl) == CURLE_OK) curl_easy_getinfo(curl, CURLINFO_RESPONSE_CODE, &status);
    // Freed only after the transfer, because curl reads the header list while it performs it; a
    // null list is accepted.
    curl_slist_free_all(headers);
    curl_easy_cleanup(curl);
    return status;
}

std::string ToJson(const Json::Value& v) {
    Json::StreamWriterBuilder b;
    // Empty indentation gives compact one-line JSON for control bodies.
    b["indentation"] = "";
    return Json::writeString(b, v);
}

}  // namespace

std::string SourceDir() {
    const char* s = std::getenv("CV_SOURCE_DIR");
    // Falls back to the compile-time default when the variable is unset.
    return s ? s : CV_SOURCE_DIR_DEFAULT;
}

std::string BinaryDir() {
    const char* s = std::getenv("CV_BINARY_DIR");
    return s ? s : CV_BINARY_DIR_DEFAULT;
}

std::string MakeTempDir(const std::string& prefix) {
    // mkdtemp replaces the trailing XXXXXX in place, so it needs a writable, NUL-terminated copy;
    // on failure the empty string returned is ignored by RemoveTree.
    std::string tmpl = (std::filesystem::temp_directory_path() / (prefix + "XXXXXX")).string();
    std::vector<char> buf(tmpl.begin(), tmpl.end());
    buf.push_back('\0');
    if (!mkdtemp(buf.data())) return {};
    return buf.data();
}

void RemoveTree(const std::string& path) {
    std::error_code ec;
    // The error_code overload keeps a missing or busy path from throwing during teardown.
    if (!path.empty()) std::filesystem::remove_all(path, ec);
}

long HttpGet(const std::string& url, std::string* body) { return Request(url, nullptr, body); }
long HttpPost(const std::string& url, const std::string& data, std::string* body) {
    return Request(url, &data, body);
}

MakerServices::MakerServices(const std::string& rootDir) : root_(rootDir) {
    std::filesystem::create_directories(root_);
    std::string portFile = root_ + "/port";
    // Removing a stale port file keeps the wait below from reading a port from an earlier run.
    unlink(portFile.c_str());
    std::string script = SourceDir() + "/tools/maker_services/cv_maker_services.py";
    std::vector<std::string> args = {"python3", script, "--root", root_, "--port-file", portFile};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    if (posix_spawnp(&pid_, "python3", nullptr, nullptr, argv.data(), environ) != 0) {
        pid_ = -1;
        return;
    }
    // Polls 200 times at 100 ms; if no positive port appears, port_ stays 0 and Running() returns
    // false.
    for (int i = 0; i < 200; ++i) {  // up to 20 s for the interpreter to start
        std::ifstream in(portFile);
        int port = 0;
        if (in >> port && port > 0) {
            port_ = port;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

MakerServices::~MakerServices() {
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        int status = 0;
        // SIGTERM gets up to 50 × 20 ms = 1 s to end the process before SIGKILL and a blocking
        // wait.
        for (int i = 0; i < 50 && waitpid(pid_, &status, WNOHANG) == 0; ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        if (waitpid(pid_, &status, WNOHANG) == 0) {
            kill(pid_, SIGKILL);
            waitpid(pid_, &status, 0);
        }
    }
}

std::string MakerServices::BaseUrl() const { return "http://127.0.0.1:" + std::to_string(port_); }

std::string MakerServices::Control(const std::string& path, const std::string& jsonBody) const {
    std::string body;
    long status = jsonBody.empty() && path == "/__control/requests" ? HttpGet(BaseUrl() + path, &body)
                                                                     : HttpPost(BaseUrl() + path, jsonBody, &body);
    return status == 200 ? body : std::string();
}

Json::Value MakerServices::Requests() const {
    std::string body = Control("/__control/requests", "");
    Json::Value v;
    Json::CharReaderBuilder b;
    std::string errs;
    std::istringstream in(body);
    if (!Json::parseFromStream(b, in, &v, &errs)) return Json::Value(Json::arrayValue);
    return v;
}

Json::Value MakerServices::RequestsTo(const std::string& prefix) const {
    Json::Value all = Requests(), out(Json::arrayValue);
    for (const auto& r : all)
        if (r["path"].asString().rfind(prefix, 0) == 0) out.append(r);
    return out;
}

void MakerServices::Reset() const { Control("/__control/reset", "{}"); }
void MakerServices::SetFault(const Json::Value& fault) const { Control("/__control/fault", ToJson(fault)); }

void MakerServices::ClearFault(const std::string& prefix) const {
    Json::Value v;
    v["path"] = prefix;
    v["clear"] = true;
    SetFault(v);
}

void MakerServices::SetState(const std::string& key, const Json::Value& value) const {
    Json::Value v;
    v["key"] = key;
    v["value"] = value;
    Control("/__control/state", ToJson(v));
}

}  // namespace cvtest
