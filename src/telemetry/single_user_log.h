// CSingleUserLog: the front door for telemetry. Step events become GA4 hits,
// funnel events JSON documents for the analytics collector; both are queued and
// sent by one background thread, so callers never wait for the network unless
// they pass bWait.
#pragma once

#include <cstdint>
#include <map>
#include <string>

class CSingleUserLog {
public:
    static CSingleUserLog& GetInstance();

    void InitReportInfo(int32_t downloaderId, int32_t siteId, const std::string& softwareNameUtf8,
                        const std::string& downloadUrlUtf8, bool isToolkit, int32_t mainPid);

    // Full form: (tag1, action, bWait, tag2, extra, label, category).
    int AddUserLog(int tag1, const char* action, bool bWait, int tag2, const char* extra, const char* label,
                   const char* category);
    // Short form: (category, action, label, bWait).
    int AddUserLog(const char* category, const char* action, const char* label, bool bWait = false);

    int AddUserLog_funnel(const std::string& category, const std::string& action,
                          const std::map<std::string, std::string>& params, bool bWait = false,
                          bool kitEvent = false);
    int AddUserLog_funnel(const std::string& category, const std::string& action, const std::string& key,
                          const std::string& value, bool bWait = false, bool kitEvent = false);

    // Lets the sender thread empty both queues (at most 600000 ms); always true.
    bool WaitThreadForExit();

private:
    CSingleUserLog();
    ~CSingleUserLog();
    struct Impl;
    Impl* impl_;
};
