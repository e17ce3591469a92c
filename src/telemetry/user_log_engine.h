// UserLogEngine: the two event queues, their 200 ms guards and the sender
// thread behind CSingleUserLog. CSingleUserLog owns one engine for the process;
// tests build their own with their own configuration record, settings file and
// telemetry library object.
#pragma once

#include <chrono>
#include <cstdint>
#include <map>
#include <memory>
#include <string>

#include "telemetry/report_values.h"

class CConfigure;
class IWebLog;
namespace cvos {
class ThreadHandle;
}

// One queued event. Step events: text2 action, text4 label, text5 category,
// text1 the extra text (not sent). Funnel events: text1 the funnel document.
struct UserLogItem {
    int32_t tag1 = 0;
    int32_t tag2 = 0;
    int32_t retryCount = 0;
    std::string text1;
    std::string text2;
    std::string text3;
    std::string text4;
    std::string text5;
};

class UserLogEngine {
public:
    struct Options {
        // Configuration record read at each event (version, language, department,
        // measurement ids). Must outlive the engine's thread.
        const CConfigure* config = nullptr;
        // Debug settings file read on every event ("NoGA4", "NoBigData", "GATestAccount").
        std::string debugSettingsPath;
        ReportValues values;
        // The telemetry library object; the engine owns it (null = nothing is sent).
        IWebLog* sender = nullptr;
        // How the sender is released (DestroyExportObj in the program).
        void (*destroySender)(IWebLog*) = nullptr;
        std::chrono::milliseconds guardTimeout{200};
        std::chrono::milliseconds idlePoll{500};
    };

    explicit UserLogEngine(Options options);
    // Sets the stop flag and releases the sender; does not wait for the thread.
    ~UserLogEngine();
    UserLogEngine(const UserLogEngine&) = delete;
    UserLogEngine& operator=(const UserLogEngine&) = delete;

    void InitReportInfo(int32_t downloaderId, int32_t siteId, const std::string& softwareNameUtf8,
                        const std::string& downloadUrlUtf8, bool isToolkit, int32_t mainPid);

    int AddUserLog(int tag1, const char* action, bool bWait, int tag2, const char* extra, const char* label,
                   const char* category);
    int AddUserLog_funnel(const std::string& category, const std::string& action,
                          const std::map<std::string, std::string>& params, bool bWait, bool kitEvent);
    // Short forms, as CSingleUserLog has them.
    int AddUserLog(const char* category, const char* action, const char* label, bool bWait) {
        return AddUserLog(0, action, bWait, 0, nullptr, label, category);
    }
    int AddUserLog_funnel(const std::string& category, const std::string& action, const std::string& key,
                          const std::string& value, bool bWait, bool kitEvent) {
        return AddUserLog_funnel(category, action, std::map<std::string, std::string>{{key, value}}, bWait, kitEvent);
    }

    // Lets the thread empty both queues; waits at most `timeout`. True always.
    bool WaitThreadForExit(std::chrono::milliseconds timeout = std::chrono::milliseconds(600000));

    bool ThreadStarted() const;
    ReportInfo Info() const;
    std::string GalogPath() const;

    // Holds a queue guard for the given time on the calling thread (tests use
    // it to show that a producer never waits longer than the guard time-out).
    void HoldGa4GuardFor(std::chrono::milliseconds d);

    struct State;

private:
    std::shared_ptr<State> state_;
    std::shared_ptr<cvos::ThreadHandle> thread_;
};
