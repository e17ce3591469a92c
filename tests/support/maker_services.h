// Starts cv-maker-services on loopback for a test and talks to its control API.
#pragma once

#include <json/json.h>
#include <sys/types.h>

#include <string>

namespace cvtest {

class MakerServices {
public:
    // Starts the services with a fresh state folder under rootDir.
    explicit MakerServices(const std::string& rootDir);
    ~MakerServices();  // stops the process it started (by its pid)
    MakerServices(const MakerServices&) = delete;
    MakerServices& operator=(const MakerServices&) = delete;

    bool Running() const { return port_ > 0; }
    int Port() const { return port_; }
    std::string BaseUrl() const;            // http://127.0.0.1:PORT
    const std::string& Root() const { return root_; }

    // Every request recorded so far (method, path, query, headers, body).
    Json::Value Requests() const;
    // Only the requests whose path starts with the prefix.
    Json::Value RequestsTo(const std::string& pathPrefix) const;
    void Reset() const;
    // {"path": prefix, "status": N} or {"path": prefix, "stall": seconds}; more
    // keys for the package host's faults.
    void SetFault(const Json::Value& fault) const;
    void ClearFault(const std::string& pathPrefix) const;
    void SetState(const std::string& key, const Json::Value& value) const;

    // A control request; returns the body ("" on failure).
    std::string Control(const std::string& path, const std::string& jsonBody) const;

private:
    std::string root_;
    pid_t pid_ = -1;
    int port_ = 0;
};

// A fresh temporary folder (removed by the caller with RemoveTree).
std::string MakeTempDir(const std::string& prefix);
void RemoveTree(const std::string& path);
// The source tree and build tree, as CMake passed them to the test.
std::string SourceDir();
std::string BinaryDir();

// A plain HTTP GET/POST over loopback with libcurl (for tests).
long HttpGet(const std::string& url, std::string* body = nullptr);
long HttpPost(const std::string& url, const std::string& data, std::string* body = nullptr);

}  // namespace cvtest
