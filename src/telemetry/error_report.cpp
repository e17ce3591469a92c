#include "telemetry/error_report.h"

#include "config/configure.h"
#include "download/libcurl_tool.h"
#include "telemetry/single_user_log.h"
#include "util/function_impl.h"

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

std::string BuildExceptionReportBody(ExceptionKind kind, int32_t downloaderId, int32_t configSource,
                                     const std::string& queryUrl, const std::string& downloadUrl) {
    std::string code;
    switch (kind) {
    case ExceptionKind::UrlTooManyRedirects: code = "Url_Too_Many_Redirects"; break;
    case ExceptionKind::Md5HashCheckFail: code = "MD5_Hash_Check_Fail_Cfg" + std::to_string(configSource); break;
    case ExceptionKind::Md5CheckFail: code = "MD5_Check_Fail_Cfg" + std::to_string(configSource); break;
    case ExceptionKind::HashCheckFail: code = "Hash_Check_Fail_Cfg" + std::to_string(configSource); break;
    }
    std::string quoted = queryUrl;
    FuntionImpl::ReplaceAll(quoted, "&", "%26");
    return "pid=" + std::to_string(downloaderId) + "&type=2&exception_code=" + code + "&other=" + quoted + "," +
           FuntionImpl::ToUtf8(downloadUrl);
}

std::string ExceptionReportEndpoint(const CConfigure& config, bool testEnv) {
    return config.services().Get(testEnv ? "ExceptionTestUrl" : "ExceptionUrl") + "/api/exception/send";
}

int PostExceptionReport(const std::string& endpoint, const std::string& body, std::string& response) {
    CLibcurlTool tool;  // a new client per report, no extra headers
    return tool.HttpPost(endpoint, body, response);
}

int SendExceptionReport(ExceptionKind kind, std::string& response) {
    CConfigure& config = CConfigure::GetInstance();
    std::string body = BuildExceptionReportBody(kind, config.downloaderId, config.getConfigSource(),
                                                config.getQueryUrl(), config.getCurrentDownloadUrl());
    return PostExceptionReport(ExceptionReportEndpoint(config, FuntionImpl::IsTestEnv()), body, response);
}
