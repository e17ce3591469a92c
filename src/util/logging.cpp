/*
 * Defines easylogging++'s shared storage here and sets up the "default" logger. Only the Info
 * level is configured; the other levels keep the library defaults.
 */
#include "util/logging.h"

INITIALIZE_EASYLOGGINGPP

namespace cvlog {

void ConfigureDefaultLogger(const std::string& logFilePath) {
    el::Configurations conf;
    conf.setToDefault();
    conf.set(el::Level::Info, el::ConfigurationType::Format, kLineFormat);
    conf.set(el::Level::Info, el::ConfigurationType::Enabled, "true");
    conf.set(el::Level::Info, el::ConfigurationType::ToStandardOutput, "true");
    conf.set(el::Level::Info, el::ConfigurationType::ToFile, "true");
    conf.set(el::Level::Info, el::ConfigurationType::Filename, logFilePath);
    // Replaces the logger's whole configuration on every call.
    el::Loggers::reconfigureLogger("default", conf);
}

}  // namespace cvlog
