// The pieces of the configuration-service query: endpoint choice, package-type
// suffix and the query URL. The OS facts come through a small table that tests
// replace to reach branches this machine cannot (a 32-bit OS, Windows 8.1).
#pragma once

#include <functional>
#include <string>

class CConfigure;

namespace configquery {

struct OsFacts {
    std::function<bool()> isWow64;        // the OS is 64-bit
    std::function<float()> osVersion;     // numeric version of GetOsVersionName
};

// The facts of this machine (FuntionImpl), or those set by SetOsFacts.
OsFacts CurrentOsFacts();
void SetOsFacts(const OsFacts& facts);
void ResetOsFacts();

// "&package_type=2" (department 1 on a 64-bit OS), "&package_type=5"
// (department 2 below version 10.0), else "".
std::string PackageTypeSuffix(int department, const OsFacts& facts);

// The endpoint base: ConfigQueryTestUrl with TestEnv, ConfigQueryChinaUrl for
// a China site, else ConfigQueryUrl. hostTag: "cn" for test and China, "com".
std::string QueryEndpoint(const CConfigure& config, bool testEnv, std::string& hostTag);

// base + "/queryDownloader?LanguageId=%d&SoftWareID=%d&SiteID=%d" + suffix.
std::string BuildQueryUrl(const std::string& base, int languageId, int downloaderId, int siteId,
                          const std::string& suffix);

// The text from "<Downloader>" to the end of "</Downloader>", "" when absent.
std::string CutDownloaderElement(const std::string& reply);

}  // namespace configquery
