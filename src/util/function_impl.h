// FuntionImpl: stateless process, file, OS, text and network functions.
// Strings are UTF-8 throughout (the "wide" strings of the Windows original
// are UTF-8 here too). Every function turns a failing system call into a
// neutral result (empty text, false, 0, -1) and never throws.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace FuntionImpl {

// ---- debug settings file "cv_downloader.cfg" beside the executable ----------
bool IsTestEnv();
bool IsReplacePackage();
bool IsAutoRun();
bool IsFullLog();
bool IsNoGA4();
bool IsNoBigData();
bool IsCrashTest();
bool IsGATestAccount();
// The path the readers look at: the executable's folder + "cv_downloader.cfg".
std::string DebugSettingsPath();
// One key of a settings file: true only when [Settings] key is exactly 1.
bool ReadDebugSetting(const std::string& path, const std::string& key);

// ---- OS facts ----------------------------------------------------------------
std::string GetOsVersionName(float& version);
bool IsWindows11();
bool IsWow64();
std::string GetUiLanguageName();
int DetectUiLanguage(std::string& name);            // EnumLanguage of the user's UI language
std::string GetLanguageCode(int language);           // "en", "ja", ... ; "en" outside 0..19
double GetScreenScale(int& width, int& height);
std::string GetNetFrameworkVersion();
std::string ReadRequiredNetFrameworkVersion(const std::string& folder);
void ParseVersionNumbers(const std::string& text, int out[4]);
bool WillShowNetFrameCheck(const std::string& folder);

// ---- files and folders ---------------------------------------------------------
std::string FindFileInFolder(const std::string& folder, const std::string& name);
bool IsDirectory(const std::string& path);
std::string GetTempFolder();                         // ends in "/"
uint32_t GetFileSizeOf(const std::string& path);     // low 32 bits, 0 on failure
std::string GetFileVersionText(const std::string& path);
std::string GetFileVersionTextW(const std::string& path);
struct FileVersionStrings {
    std::string productName, productVersion, legalCopyright, fileDescription;
};
FileVersionStrings GetFileVersionStrings(const std::string& path);
void SelectBestDrive(std::string& path);
int GetStorageBusType(const std::string& mountPoint);   // 7 = USB, 0 = unknown
int FindProcessByFullPath(const std::string& fullPath, bool kill, bool alsoTmp);

// ---- registry store ------------------------------------------------------------
enum class RegRoot { CurrentUser, LocalMachine };
std::string RegReadString(RegRoot root, const std::string& subKey, const std::string& valueName);
bool RegWriteString(RegRoot root, const std::string& subKey, const std::string& valueName,
                    const std::string& text);

// ---- text ----------------------------------------------------------------------
std::string ToUtf8(const std::string& text);
std::string Utf8ToWide(const std::string& text);
std::string AnsiToUtf8(const std::string& text);
int ReplaceAll(std::string& text, const std::string& from, const std::string& to);
std::string Md5ToHex(const std::string& data);
std::string MakeRangeLabel(int64_t value, int64_t step, const std::string& unit);
std::string FormatByteSize(int64_t bytes);
std::string GetChinaTimeText();
std::string GetSiteChannelType(int siteId);
std::string GetChannelName(int siteId, const std::string& text);
std::string GetRnclid(const std::string& tag);
bool isWindowsPackage(const std::string& url);
// Cuts text at every separator; an empty text gives an empty list.
std::vector<std::string> splitString(const std::string& text, const std::string& separator);
// Base-10 conversion with the C rules: leading blanks and sign, stops at the
// first non-digit, no digits gives 0.
int32_t ParseInt32(const std::string& text);
int64_t ParseInt64(const std::string& text);

}  // namespace FuntionImpl
