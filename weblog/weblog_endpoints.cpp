/*
 * Keeps a process-wide key-to-URL table that SetEndpoint and the C export fill and Endpoint reads,
 * each under one mutex; setting a key again replaces its value.
 */
#include "weblog_endpoints.h"

#include <map>
#include <mutex>

namespace weblog {
namespace {
std::mutex g_endpointLock;  // guards g_endpoints
std::map<std::string, std::string>& Table() {
    static std::map<std::string, std::string> table;
    return table;
}
}  // namespace

void SetEndpoint(const std::string& key, const std::string& value) {
    std::lock_guard<std::mutex> g(g_endpointLock);
    Table()[key] = value;
}

std::string Endpoint(const std::string& key) {
    std::lock_guard<std::mutex> g(g_endpointLock);
    auto it = Table().find(key);
    return it == Table().end() ? std::string() : it->second;
}

}  // namespace weblog

// A null key is ignored, and a null value is stored as "".
extern "C" __attribute__((visibility("default"))) void WebLogSetEndpoint(const char* key, const char* value) {
    if (!key) return;
    weblog::SetEndpoint(key, value ? value : "");
}
