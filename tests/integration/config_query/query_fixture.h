// Shared set-up of the configuration-query tests: local services, the
// process's record pointing at them (the telemetry front end sends there), a
// log file, and a fresh record per test.
#pragma once

#include <gtest/gtest.h>
#include <json/json.h>

#include <chrono>
#include <fstream>
#include <memory>
#include <sstream>
#include <thread>

#include "../telemetry/telemetry_fixture.h"
#include "config/configure.h"
#include "telemetry/single_user_log.h"
#include "util/logging.h"

namespace cqtest {

// One set of services for the whole test program; the process-wide record and
// telemetry front end point at it.
class Environment {
public:
    static Environment& Get() {
        static Environment env;
        return env;
    }
    cvtest::MakerServices& svc() { return *svc_; }
    const std::string& logPath() const { return logPath_; }
    std::string LogText() const {
        el::Loggers::flushAll();
        std::ifstream in(logPath_);
        std::stringstream ss;
        ss << in.rdbuf();
        return ss.str();
    }

private:
    Environment() {
        root_ = cvtest::MakeTempDir("cfgq");
        svc_ = std::make_unique<cvtest::MakerServices>(root_);
        logPath_ = root_ + "/query.log";
        cvlog::ConfigureDefaultLogger(logPath_);
        CConfigure::GetInstance().setServices(teltest::ServicesFor(svc_->BaseUrl()));
        CSingleUserLog::GetInstance().InitReportInfo(490, 61, "Lumora Pixelle", "", false, 8442);
    }
    std::string root_;
    std::unique_ptr<cvtest::MakerServices> svc_;
    std::string logPath_;
};

inline std::string Base64(const std::string& in) {
    static const char* t = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    int val = 0, bits = -6;
    for (unsigned char c : in) {
        val = (val << 8) + c;
        bits += 8;
        while (bits >= 0) {
            out += t[(val >> bits) & 0x3F];
            bits -= 6;
        }
    }
    if (bits > -6) out += t[((val << 8) >> (bits + 8)) & 0x3F];
    while (out.size() % 4) out += '=';
    return out;
}

// Funnel payloads received by the collector whose action is `action`.
inline Json::Value FunnelActions(cvtest::MakerServices& svc, const std::string& action) {
    Json::Value out(Json::arrayValue);
    for (const auto& r : teltest::RequestsAt(svc, "/collect")) {
        Json::Value p = teltest::ParseJson(r["body"].asString());
        if (p["actions"]["event_action"].asString() == action) out.append(p["actions"]);
    }
    return out;
}

// Waits until the telemetry of earlier tests has arrived (no request for a
// second), then forgets what the services recorded.
inline void SettleAndReset(cvtest::MakerServices& svc) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    unsigned last = svc.Requests().size();
    auto quietSince = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        unsigned now = svc.Requests().size();
        if (now != last) {
            last = now;
            quietSince = std::chrono::steady_clock::now();
        } else if (std::chrono::steady_clock::now() - quietSince > std::chrono::seconds(1)) {
            break;
        }
    }
    svc.Reset();
}

inline Json::Value WaitForFunnel(cvtest::MakerServices& svc, const std::string& action, unsigned count) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(15);
    Json::Value got = FunnelActions(svc, action);
    while (got.size() < count && std::chrono::steady_clock::now() < end) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        got = FunnelActions(svc, action);
    }
    return got;
}

}  // namespace cqtest
