// CConfigure: the process-wide record of the product this installer installs
// and the run-time state shared by the window, the install worker and the
// background threads.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "config/service_settings.h"
#include "platform/os/thread.h"

// A banner as stored by setBanner and returned by getBanner; every field starts empty or zero.
struct BannerRecord {
    std::string bannerUrl;
    std::string jumpUrl;
    std::string prompt;
    std::string imagePath;
    int32_t sort = 0;
};

// One sub-program, appended by addSubProgram and read by index. Its sizes and hashes are kept as
// text.
struct SubProgramRecord {
    int32_t pid = 0;
    int32_t parentPid = 0;
    int32_t downloaded = 0;   // the state set by setSubProgramState
    int32_t reserved = 0;
    std::string download;
    std::string fileSize;
    std::string fileMd5;
    std::string launchName;
    std::string installDir;
    std::string localPath;
};

// The public int, bool and list fields are plain data with no lock. The private fields are reached
// only through accessors that take lock_.
class CConfigure {
public:
    // Built on the first call and kept until the process exits.
    static CConfigure& GetInstance();

    // Tests build their own records; the program uses GetInstance().
    CConfigure();
    CConfigure(const CConfigure&) = delete;
    CConfigure& operator=(const CConfigure&) = delete;

    // Reads configure/configure.xml (the product file) and configure/services.xml
    // (the deployment settings) from the skin archive.
    void loadConfigureFile();
    // The same from given texts (empty text = the file is missing).
    void loadConfigureFromText(const std::string& productXml, const std::string& servicesXml);
    // Writes the record to the log and returns 1.
    int printContent();

    // Configuration service and country gate (implemented with the query).
    int getDownloadInfoServer(bool sync);
    int readDownloadInfoFromServer(const std::string& xml);
    // Returns false only when a country code is known and appears in forbidCountries. Without
    // forbidden countries, and without force, it returns true at once.
    bool IsSupportCurCountry(bool force);

    // Sets the exit flag and waits on each registered thread, with each wait bounded by
    // threadWaitTimeoutMs.
    void WaitForAllThreadExit();

    // ---- product values: written at start-up, read without the lock ----
    int32_t downloaderId = 0;
    int32_t softwareId = 0;
    int32_t siteId = 0;
    int32_t languageId = 0;
    // Replaced by the InstallTimeout key, where a parsed 0 becomes 242.
    int32_t installTimeout = 240;
    int32_t gifDuration = 0;
    int32_t needStartFlag = 0;
    int32_t adminFlag = 0;
    int32_t mainPid = 0;
    int32_t department = 0;
    // Stays true when the key is absent. The key sets it true only for the exact text "1".
    bool support32System = true;
    // These three become true for any value but "0", the empty text included.
    bool isToolkit = false;
    bool startSubProgram = false;
    bool chooseLicense = false;
    // Split on '#'.
    std::vector<std::string> languageList;
    // Split on ','. Each entry is matched exactly against the country code.
    std::vector<std::string> forbidCountries;
    std::string extraDownloadUrl;
    std::string privacyUrl;
    std::string licenseUrl;
    // Single-byte flags read and written without the lock.
    std::atomic<bool> packageSizeReported{false};
    std::atomic<bool> isRetry{false};

    // ---- accessors (each takes the record's lock) ----
    std::string getSoftwareName() const;
    void setSoftwareName(const std::string& v);
    std::string getSoftwareVersion() const;
    void setSoftwareVersion(const std::string& v);
    std::string getProcessName() const;
    void setProcessName(const std::string& v);
    std::string getMd5() const;
    void setMd5(const std::string& v);
    std::string getMd5Extra() const;
    void setMd5Extra(const std::string& v);
    int64_t getFileSize() const;
    void setFileSize(int64_t v);
    std::string getCountryCode() const;
    void setCountryCode(const std::string& v);
    std::string getQueryUrl() const;
    void setQueryUrl(const std::string& v);
    int32_t getConfigSource() const;
    void setConfigSource(int32_t v);
    int32_t getUiLanguage() const;
    void setUiLanguage(int32_t v);
    int32_t getInstallPhase() const;
    void setInstallPhase(int32_t v);
    int32_t getInstallPathState() const;
    void setInstallPathState(int32_t v);
    int32_t getCurrentSubProgram() const;
    void setCurrentSubProgram(int32_t v);
    bool getSubProgramInfoDone() const;
    void setSubProgramInfoDone(bool v);
    int64_t getTotalDownloadedBytes() const;
    void setTotalDownloadedBytes(int64_t v);
    void setSpaceBytes(int64_t required, int64_t free);
    int64_t getRequiredSpaceBytes() const;
    int64_t getFreeSpaceBytes() const;
    // The download and finish URLs have getters only, so the product file is their only source.
    std::string getDownloadUrl() const;
    std::string getFinishJumpUrl() const;
    // Set by WaitForAllThreadExit.
    bool getExitRequested() const;

    // Pushes onto the top of the candidate stack. The top is the current URL, and the bottom one
    // is never dropped.
    void addDownloadUrl(const std::string& url);
    std::string getCurrentDownloadUrl() const;
    bool dropCurrentDownloadUrl();
    std::vector<std::string> getDownloadUrls() const;  // bottom to top

    std::string getLocalizedPrivacyUrl(const std::string& languageCode) const;
    std::string getLocalizedLicenseUrl(const std::string& languageCode) const;
    void setLocalizedLinks(const std::string& languageCode, const std::string& privacy, const std::string& terms);

    void setBanner(int index, const BannerRecord& banner);
    // Adds an empty record for an absent index, which is why it is not const.
    BannerRecord getBanner(int index);
    std::map<int, BannerRecord> getBanners() const;

    void addSubProgram(const SubProgramRecord& record);
    int getSubProgramCount() const;
    bool getSubProgram(int index, SubProgramRecord& out) const;
    // Sets the downloaded field, or returns false for an index out of range.
    bool setSubProgramState(int index, int32_t state);

    void addThreadHandle(cvos::ThreadPtr handle);
    void addTempFile(const std::string& path);
    // Unlinks every recorded path but keeps the list.
    void deleteTempFiles();
    std::vector<std::string> getTempFiles() const;

    // ---- predicates ----
    bool isChinaSite() const;
    bool isJpLangProduct() const;
    bool isExtraTextProduct() const;

    // ---- derived names ----
    static bool isWindowsPackage(const std::string& url);
    // Both derive from getDownloadUrl: the stem ends at the first dot of the last segment, and the
    // package name at the last dot.
    std::string getProductStem() const;
    std::string getPackageFileName() const;
    std::string getAppFolder(const std::string& sub) const;
    std::string getLogFolder() const;
    // Both cache their first result and create the folder they name.
    std::string getLogFilePath();
    std::string getDownloadFolder();

    // Deployment settings from configure/services.xml.
    const ServiceSettings& services() const { return services_; }
    void setServices(const ServiceSettings& s) { services_ = s; }

    // Time-out of each thread wait in WaitForAllThreadExit (600000 ms).
    uint32_t threadWaitTimeoutMs = 600000;

private:
    // Called with lock_ held.
    void applyProductValue(const std::string& key, const std::string& value);

    mutable std::mutex lock_;  // guards every field below
    std::string softwareName_;
    std::string softwareVersion_;
    std::string processName_;
    std::string downloadUrl_;
    std::string md5_;
    std::string md5Extra_;
    std::string finishJumpUrl_;
    int64_t fileSize_ = 0;
    int32_t configSource_ = 0;
    int32_t uiLanguage_ = 0;
    int32_t installPhase_ = 0;
    int32_t installPathState_ = 0;
    // Set only by WaitForAllThreadExit and never cleared.
    bool exitRequested_ = false;
    bool subProgramInfoDone_ = false;
    int64_t totalDownloadedBytes_ = 0;
    int64_t requiredSpaceBytes_ = 0;
    int64_t freeSpaceBytes_ = 0;
    // Stays at -1, below every valid index of subPrograms_, until it is set.
    int32_t currentSubProgram_ = -1;
    std::string countryCode_;
    std::string queryUrl_;
    // This and downloadFolder_ stay empty until their getters first fill them; empty means not yet
    // computed.
    std::string logFilePath_;
    std::string downloadFolder_;
    // A stack of candidate URLs, bottom first: the main URL, then the extra one.
    std::vector<std::string> urlCandidates_;
    // Maps a language code to its (privacy, terms) links.
    std::map<std::string, std::pair<std::string, std::string>> localizedLinks_;
    std::map<int, BannerRecord> bannerTable_;
    std::vector<SubProgramRecord> subPrograms_;
    // Copied out by WaitForAllThreadExit; never removed.
    std::vector<cvos::ThreadPtr> threadHandles_;
    std::vector<std::string> tempFiles_;
    ServiceSettings services_;
};
