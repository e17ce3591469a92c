// The process log: easylogging++'s "default" logger at the information level.
// Every statement goes through CV_LOG so that the logger records the calling
// function, file and line (the line format prints none of them).
#pragma once

#include "util/easylogging_config.h"

#include <easylogging++.h>

#define CV_LOG CLOG(INFO, "default")

namespace cvlog {
// Configures the "default" logger to write to the file (and standard output)
// with the line format "%datetime--[Thread](%thread) %msg".
void ConfigureDefaultLogger(const std::string& logFilePath);
// The format that ConfigureDefaultLogger sets, for tests.
inline constexpr const char* kLineFormat = "%datetime--[Thread](%thread) %msg";
}  // namespace cvlog
