// The silent-install command line given to the downloaded setup program.
#pragma once

#include <ctime>
#include <string>

namespace cvinstall {

struct SilentInstallArgs {
    std::string installPath;
    std::string languageCode;   // "en", "jp", ...
    std::string logFolder;      // ends in "/"
    std::string softwareName;
    std::tm localTime{};
    std::string downloaderFileName;  // the running installer's own file name
};

// " /VERYSILENT /SP- /NORESTART /DIR="<path>" /LANG=<code> /LOG="<folder>Setup_<name>_<stamp>.log" /sptrack <track>"
std::string BuildSilentCommandLine(const SilentInstallArgs& args);

// The /sptrack value: the file name in double quotes when it holds "_", else "null".
// Characters that would end the quoted value early (double quotes, control
// characters, trailing backslashes) are left out.
std::string TrackingValue(const std::string& downloaderFileName);

// False when a folder cannot be passed safely inside /DIR="...": it holds a
// double quote or a control character, or ends in a backslash (which would
// escape the closing quote). Such a folder is refused like any unusable folder.
bool IsInstallPathSafeForCommandLine(const std::string& path);

// The setup program's language code for a UI language: the language table's
// code, except "jp" for Japanese in a Japanese-language product.
std::string SetupLanguageCode(int uiLanguage, bool jpLangProduct);

// The command line must fit the 1024-character buffer of the setup launch,
// counted in UTF-16 units with its terminator.
constexpr size_t kCommandLineBufferChars = 1024;
bool FitsCommandLineBuffer(const std::string& commandLine);

}  // namespace cvinstall
