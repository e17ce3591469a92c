// Numbered "DL" error codes and exception reports.
#pragma once

#include <cstdint>
#include <string>

// Maps a download result (EnumErrorCode) to its code and sends the two report
// events (analytics event first, then the step event). Results without a code
// send nothing.
void ReportDownloadError(int result, bool subProgram);
// The code of a download result, or "" when it has none.
std::string DownloadErrorCode(int result);
// A flow error raised directly: step event ("Other", "FlowError", code), then
// funnel event ("ErrorReporting", "Error", "MainErrorType" = code).
void ReportFlowError(const std::string& code);

class CConfigure;

// The exception reports of the gravest failures.
enum class ExceptionKind {
    UrlTooManyRedirects,  // a main-package attempt ended with result 13
    Md5HashCheckFail,     // DL015: neither MD5 nor signature good
    Md5CheckFail,         // DL013: MD5 wrong, signature good
    HashCheckFail,        // DL014: MD5 good, signature not verified
};
// "pid=<downloaderId>&type=2&exception_code=<code>&other=<queryUrl with & as %26>,<downloadUrl>";
// the package-check codes carry the configuration source as a suffix. The
// text grows to fit: long URLs are sent whole.
std::string BuildExceptionReportBody(ExceptionKind kind, int32_t downloaderId, int32_t configSource,
                                     const std::string& queryUrl, const std::string& downloadUrl);
// The endpoint: ExceptionTestUrl with TestEnv, else ExceptionUrl, followed by
// "/api/exception/send".
std::string ExceptionReportEndpoint(const CConfigure& config, bool testEnv);
// POSTs the body once with a fresh HTTP client; the libcurl result, the reply
// in response. Nothing is retried or queued.
int PostExceptionReport(const std::string& endpoint, const std::string& body, std::string& response);
// Builds and posts the report for the process's record (current download URL,
// last query URL, TestEnv); the libcurl result.
int SendExceptionReport(ExceptionKind kind, std::string& response);
