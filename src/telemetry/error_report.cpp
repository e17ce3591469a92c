#include "telemetry/error_report.h"

#include "telemetry/single_user_log.h"

std::string DownloadErrorCode(int result) {
    switch (result) {
    case 2: return "DL025";
    case 3: return "DL026";
    case 6: return "DL012";
    case 7: return "DL027";
    case 8: return "DL028";
    case 9: return "DL010";
    case 10: return "DL011";
    case 11: return "DL029";
    case 12: return "DL030";
    case 13: return "DL022";
    case 15: return "DL031";
    default: return {};
    }
}

void ReportDownloadError(int result, bool subProgram) {
    std::string code = DownloadErrorCode(result);
    if (code.empty()) return;
    CSingleUserLog& log = CSingleUserLog::GetInstance();
    log.AddUserLog_funnel("ErrorReporting", "Error", subProgram ? "SubErrorType" : "MainErrorType", code, false,
                          false);
    log.AddUserLog("Other", subProgram ? "FlowErrorIsChToolKitErrorCode" : "FlowError", code.c_str(), false);
}

void ReportFlowError(const std::string& code) {
    CSingleUserLog& log = CSingleUserLog::GetInstance();
    log.AddUserLog("Other", "FlowError", code.c_str(), false);
    log.AddUserLog_funnel("ErrorReporting", "Error", "MainErrorType", code, false, false);
}
