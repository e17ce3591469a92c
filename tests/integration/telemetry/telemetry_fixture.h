// Shared set-up of the telemetry integration tests: the local maker services,
// a configuration record whose endpoints point at them, and a private working
// folder (the telemetry library reads "test" and "proxy.txt" there).
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>
#include <unistd.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "config/configure.h"
#include "maker_services.h"
#include "weblog_endpoints.h"

namespace teltest {

inline ServiceSettings ServicesFor(const std::string& base) {
    ServiceSettings s;
    s.Set("ConfigQueryUrl", base);
    s.Set("ConfigQueryChinaUrl", base + "/cn");
    s.Set("ConfigQueryTestUrl", base + "/test");
    s.Set("GeoIpUrlBase64", "");  // set by the tests that need it
    s.Set("CollectorUrl", base);
    s.Set("CollectorTestUrl", base);
    s.Set("Ga4Url", base);
    s.Set("GaV1Url", base + "/ga");
    s.Set("Ga4MeasurementId", "G-LUMORA0001");
    s.Set("Ga4MeasurementIdDept2", "G-LUMORA0002");
    s.Set("Ga4MeasurementIdTest", "G-LUMORATEST");
    s.Set("ExceptionUrl", base);
    s.Set("ExceptionTestUrl", base + "/test");
    s.Set("LegacyLogServiceUrl", base + "/legacy");
    s.Set("LegacyLogBaseFileUrl", base + "/logbase.txt");
    s.Set("LegacyGeoIpUrl", base + "/csv/");
    s.Set("TicketServiceUrl", base);
    return s;
}

inline void PassToLibrary(const ServiceSettings& s) {
    for (const auto& [k, v] : s.All()) weblog::SetEndpoint(k, v);
}

// Requests whose path is exactly `path`.
inline Json::Value RequestsAt(const cvtest::MakerServices& svc, const std::string& path) {
    Json::Value out(Json::arrayValue);
    for (const auto& r : svc.RequestsTo(path))
        if (r["path"].asString() == path) out.append(r);
    return out;
}

// Polls until `count` requests reached `path` or the time is up.
inline Json::Value WaitForRequests(const cvtest::MakerServices& svc, const std::string& path, unsigned count,
                                   std::chrono::milliseconds limit = std::chrono::milliseconds(15000)) {
    auto end = std::chrono::steady_clock::now() + limit;
    Json::Value got = RequestsAt(svc, path);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        got = RequestsAt(svc, path);
    }
    return got;
}

inline Json::Value ParseJson(const std::string& text) {
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> r(b.newCharReader());
    Json::Value v;
    std::string errors;
    if (!r->parse(text.data(), text.data() + text.size(), &v, &errors)) ADD_FAILURE() << errors << "\n" << text;
    return v;
}

// Changes the working folder for the life of the object.
class ScopedChdir {
public:
    explicit ScopedChdir(const std::string& dir) {
        char buf[4096];
        if (getcwd(buf, sizeof buf)) old_ = buf;
        if (chdir(dir.c_str()) != 0) ADD_FAILURE() << "chdir " << dir;
    }
    ~ScopedChdir() {
        if (!old_.empty() && chdir(old_.c_str()) != 0) ADD_FAILURE() << "chdir back";
    }

private:
    std::string old_;
};

}  // namespace teltest
