#include "install/silent_command_line.h"

#include <cstdio>

#include "util/function_impl.h"

namespace cvinstall {

std::string TrackingValue(const std::string& downloaderFileName) {
    std::string name;
    for (char c : downloaderFileName) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || u < 0x20 || u == 0x7f) continue;
        name += c;
    }
    while (!name.empty() && name.back() == '\\') name.pop_back();
    if (name.find('_') == std::string::npos) return "null";
    return "\"" + name + "\"";
}

bool IsInstallPathSafeForCommandLine(const std::string& path) {
    for (char c : path) {
        unsigned char u = static_cast<unsigned char>(c);
        if (c == '"' || u < 0x20 || u == 0x7f) return false;
    }
    return path.empty() || path.back() != '\\';
}

std::string SetupLanguageCode(int uiLanguage, bool jpLangProduct) {
    if (jpLangProduct && uiLanguage == 1) return "jp";
    return FuntionImpl::GetLanguageCode(uiLanguage);
}

std::string BuildSilentCommandLine(const SilentInstallArgs& a) {
    char logName[512];
    snprintf(logName, sizeof(logName), "Setup_%s_%.4d%.2d%.2d%.2d%.2d%.2d.log", a.softwareName.c_str(),
             a.localTime.tm_year + 1900, a.localTime.tm_mon + 1, a.localTime.tm_mday, a.localTime.tm_hour,
             a.localTime.tm_min, a.localTime.tm_sec);
    std::string line = " /VERYSILENT /SP- /NORESTART /DIR=\"" + a.installPath;
    line += "\" /LANG=" + a.languageCode;
    line += " /LOG=\"" + a.logFolder + logName + "\"";
    line += " /sptrack " + TrackingValue(a.downloaderFileName);
    return line;
}

bool FitsCommandLineBuffer(const std::string& commandLine) {
    // UTF-16 units: one per code point below U+10000, two above (4-byte UTF-8).
    size_t units = 0;
    for (unsigned char c : commandLine) {
        if ((c & 0xC0) == 0x80) continue;  // continuation byte
        units += (c >= 0xF0) ? 2 : 1;
    }
    return units + 1 <= kCommandLineBufferChars;
}

}  // namespace cvinstall
