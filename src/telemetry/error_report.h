// Numbered "DL" error codes and exception reports.
#pragma once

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
