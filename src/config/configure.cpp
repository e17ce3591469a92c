/*
 * Implements the configuration record. The product file and the deployment settings are parsed
 * from the skin archive into fields, the download URLs are kept as a stack of candidates, and
 * folder and file names are derived from the download URL. Every accessor takes the single
 * non-recursive lock_, so methods that call other accessors (loadConfigureFromText,
 * getLogFilePath, getDownloadFolder) make those calls outside their own locked blocks. Until
 * loadConfigureFile or loadConfigureFromText has run, the predicates and derived names work from
 * zero ids and empty URLs.
 */
#include "config/configure.h"

#include <sys/time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "config/product_file.h"
#include "platform/os/debug_output.h"
#include "platform/os/disk.h"
#include "platform/os/skin_resource.h"
#include "platform/os/special_folders.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace {

// "1" and only "1" is true.
bool ExactOne(const std::string& v) { return v == "1"; }
// Anything but "0" is true, the empty text included.
bool NotZero(const std::string& v) { return v != "0"; }

// Adds one '/' unless the text already ends in one: "a/b" becomes "a/b/", "a/b/" stays as it is,
// and the empty text becomes "/".
std::string WithSlash(std::string path) {
    if (path.empty() || path.back() != '/') path += '/';
    return path;
}

// Seventeen digits of local time: four for the year, two each for month, day, hour, minute and
// second, and three for milliseconds taken from tv_usec / 1000. The %.Nd precision pads with
// leading zeros, so month 3 prints as "03" and 7 ms as "007".
std::string LocalTimeStamp17() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    struct tm t{};
    localtime_r(&tv.tv_sec, &t);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%.4d%.2d%.2d%.2d%.2d%.2d%.3d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec, static_cast<int>(tv.tv_usec / 1000));
    return buf;
}

// The last path segment of a URL, cut before its last ".".
std::string LastSegmentWithoutExtension(const std::string& url) {
    // For "a/b/app.v2.exe" the segment is "app.v2.exe" and the cut at the last dot gives "app.v2".
    // A URL without '/' is taken whole, and a segment without '.' is returned unchanged.
    auto slash = url.rfind('/');
    std::string segment = slash == std::string::npos ? url : url.substr(slash + 1);
    auto dot = segment.rfind('.');
    return dot == std::string::npos ? segment : segment.substr(0, dot);
}

}  // namespace

// A function-local static, so it is built on first use, its construction is thread-safe under
// C++11, and it lives until the process exits.
CConfigure& CConfigure::GetInstance() {
    static CConfigure instance;
    return instance;
}

CConfigure::CConfigure() = default;

// Maps one product-file key onto its field. Keys are compared exactly and unknown keys are
// ignored. The caller holds lock_, which the private fields need. A key seen twice keeps its last
// value, and the two lists are replaced rather than appended to.
void CConfigure::applyProductValue(const std::string& key, const std::string& value) {
    using FuntionImpl::ParseInt32;
    if (key == "Downloader_id") downloaderId = ParseInt32(value);
    else if (key == "Site_id") siteId = ParseInt32(value);
    else if (key == "Language_id") languageId = ParseInt32(value);
    else if (key == "Software_name") softwareName_ = value;
    else if (key == "Software_version") softwareVersion_ = value;
    else if (key == "Process_name") processName_ = value;
    else if (key == "Download_url") downloadUrl_ = value;
    else if (key == "Extra_download_url") extraDownloadUrl = value;
    else if (key == "Md5") md5_ = value;
    else if (key == "Md5_extra") md5Extra_ = value;
    else if (key == "Filesize") fileSize_ = FuntionImpl::ParseInt64(value);
    else if (key == "Gif_duration") gifDuration = ParseInt32(value);
    else if (key == "NeedStart_flag") needStartFlag = ParseInt32(value);
    else if (key == "admin_flag") adminFlag = ParseInt32(value);
    else if (key == "MainPid") mainPid = ParseInt32(value);
    else if (key == "InstallTimeout") {
        installTimeout = ParseInt32(value);
        // A value that parses to 0 is replaced by 242, so this key never leaves the timeout at
        // zero. Without an InstallTimeout key the default of 240 stays.
        if (installTimeout == 0) installTimeout = 242;
    } else if (key == "Support32System") support32System = ExactOne(value);
    else if (key == "IsToolkit") isToolkit = NotZero(value);
    else if (key == "StartSubProgram") startSubProgram = NotZero(value);
    else if (key == "ChooseLicense") chooseLicense = NotZero(value);
    else if (key == "PrivacyUrl") privacyUrl = value;
    else if (key == "LicenseUrl") licenseUrl = value;
    else if (key == "FinishJumpUrl") finishJumpUrl_ = value;
    else if (key == "Department") department = ParseInt32(value);
    else if (key == "Language_str") languageList = FuntionImpl::splitString(value, "#");
    else if (key == "ForbidCountries") forbidCountries = FuntionImpl::splitString(value, ",");
}

void CConfigure::loadConfigureFile() {
    std::string product, servicesText;
    cvos::OutputDebugString("初始化配置");
    bool haveProduct = cvos::ReadSkinFile("configure\\configure.xml", product);
    cvos::ReadSkinFile("configure\\services.xml", servicesText);
    // A failed read drops any text it may have left, so the parser sees the empty text and reports
    // the file as not parsed.
    if (!haveProduct) product.clear();
    loadConfigureFromText(product, servicesText);
}

void CConfigure::loadConfigureFromText(const std::string& productXml, const std::string& servicesXml) {
    ProductFileEntries file = ReadProductFileText(productXml);
    // The failure message is written only for NotParsed. NoStructure is logged as a success but,
    // like NotParsed, applies no values below.
    if (file.status == ProductFileStatus::NotParsed) {
        cvos::OutputDebugString("加载配置文件失败");
    } else {
        cvos::OutputDebugString("加载配置文件成功");
    }
    if (file.status == ProductFileStatus::Ok) {
        {
            // All entries are applied under one hold of the lock, so readers see either none of
            // them or all of them.
            std::lock_guard<std::mutex> guard(lock_);
            for (const auto& [key, value] : file.entries) applyProductValue(key, value);
            configSource_ = 2;
        }
        // This runs outside the lock block because getDownloadUrl and addDownloadUrl take lock_
        // themselves and std::mutex is not recursive. The main URL goes on the stack first and the
        // extra one on top, so the extra one is current: with A and B the stack is [A, B] and the
        // current URL is B. An extra URL that is empty or equal to A is not added.
        std::string url = getDownloadUrl();
        if (!url.empty()) addDownloadUrl(url);
        if (!extraDownloadUrl.empty() && extraDownloadUrl != url) addDownloadUrl(extraDownloadUrl);
    }

    // The deployment settings share the format; a missing file leaves them empty.
    ProductFileEntries services = ReadProductFileText(servicesXml);
    // Only a fully structured services file is applied, and entries with an empty key are skipped.
    if (services.status == ProductFileStatus::Ok) {
        for (const auto& [key, value] : services.entries)
            if (!key.empty()) services_.Set(key, value);
    } else {
        cvos::OutputDebugString("services.xml is missing or unreadable");
    }

    std::string name;
    // The detected language replaces any UI language set before loading, and this step runs even
    // when both files failed.
    int language = FuntionImpl::DetectUiLanguage(name);
    setUiLanguage(language);
    cvos::OutputDebugString("配置初始化结束");
}

// Source 2 is set by loadConfigureFromText; any value other than 1 or 2 is logged as no source.
// Returns 1.
int CConfigure::printContent() {
    int32_t source = getConfigSource();
    if (source == 2) CV_LOG << " Configure Load From File! ";
    else if (source == 1) CV_LOG << " Configure Load From Server! ";
    else CV_LOG << " Configure Load From Nothing! ";
    CV_LOG << " [File ContentLength]: " << getFileSize();
    CV_LOG << " [Downloader Id]: " << downloaderId;
    CV_LOG << " [SoftWare Id]: " << softwareId;
    CV_LOG << " [Site Id]: " << siteId;
    CV_LOG << " [Language Id]: " << languageId;
    CV_LOG << " [Software Name]: " << getSoftwareName();
    CV_LOG << " [Software Version]: " << getSoftwareVersion();
    CV_LOG << " [Remote Path]: " << getDownloadUrl();
    CV_LOG << " [MD5 String]: " << getMd5();
    CV_LOG << " [Process Name]: " << getProcessName();
    // Labelled as the extra URL, but it prints the top of the candidate stack. That is the extra
    // URL only when one was pushed above the main one.
    CV_LOG << " [Extra Download Url]: " << getCurrentDownloadUrl();
    CV_LOG << " [MD5 Extra String]: " << getMd5Extra();
    return 1;
}

// Sets the exit flag first so that threads reading getExitRequested see it. It then copies the
// handle list and waits outside the lock, since a thread calling an accessor while it finishes
// would otherwise block on lock_ and its wait would run to the time-out. Each wait is bounded by
// threadWaitTimeoutMs, so n threads can take up to n times that value. Null handles are skipped.
void CConfigure::WaitForAllThreadExit() {
    {
        std::lock_guard<std::mutex> guard(lock_);
        exitRequested_ = true;
    }
    CV_LOG << "WaitForAllThreadExit.........";
    std::vector<cvos::ThreadPtr> handles;
    {
        std::lock_guard<std::mutex> guard(lock_);
        handles = threadHandles_;
    }
    for (const auto& h : handles)
        if (h) h->Wait(std::chrono::milliseconds(threadWaitTimeoutMs));
}

// ---- accessors ---------------------------------------------------------------

#define CV_LOCKED_GET(type, name, field) \
    type CConfigure::get##name() const { std::lock_guard<std::mutex> g(lock_); return field; }
#define CV_LOCKED_SET(type, name, field) \
    void CConfigure::set##name(type v) { std::lock_guard<std::mutex> g(lock_); field = v; }
#define CV_LOCKED_FIELD(type, settype, name, field) CV_LOCKED_GET(type, name, field) CV_LOCKED_SET(settype, name, field)

// Each line defines a getter that copies the field under lock_ and a setter that assigns it under
// lock_. The string getters return copies, so callers never hold a reference into the record.
CV_LOCKED_FIELD(std::string, const std::string&, SoftwareName, softwareName_)
CV_LOCKED_FIELD(std::string, const std::string&, SoftwareVersion, softwareVersion_)
CV_LOCKED_FIELD(std::string, const std::string&, ProcessName, processName_)
CV_LOCKED_FIELD(std::string, const std::string&, Md5, md5_)
CV_LOCKED_FIELD(std::string, const std::string&, Md5Extra, md5Extra_)
CV_LOCKED_FIELD(int64_t, int64_t, FileSize, fileSize_)
CV_LOCKED_FIELD(std::string, const std::string&, CountryCode, countryCode_)
CV_LOCKED_FIELD(std::string, const std::string&, QueryUrl, queryUrl_)
CV_LOCKED_FIELD(int32_t, int32_t, ConfigSource, configSource_)
CV_LOCKED_FIELD(int32_t, int32_t, UiLanguage, uiLanguage_)
CV_LOCKED_FIELD(int32_t, int32_t, InstallPhase, installPhase_)
CV_LOCKED_FIELD(int32_t, int32_t, InstallPathState, installPathState_)
CV_LOCKED_FIELD(int32_t, int32_t, CurrentSubProgram, currentSubProgram_)
CV_LOCKED_FIELD(bool, bool, SubProgramInfoDone, subProgramInfoDone_)
CV_LOCKED_FIELD(int64_t, int64_t, TotalDownloadedBytes, totalDownloadedBytes_)
CV_LOCKED_GET(int64_t, RequiredSpaceBytes, requiredSpaceBytes_)
CV_LOCKED_GET(int64_t, FreeSpaceBytes, freeSpaceBytes_)
CV_LOCKED_GET(std::string, DownloadUrl, downloadUrl_)
CV_LOCKED_GET(std::string, FinishJumpUrl, finishJumpUrl_)
CV_LOCKED_GET(bool, ExitRequested, exitRequested_)

#undef CV_LOCKED_FIELD
#undef CV_LOCKED_SET
#undef CV_LOCKED_GET

void CConfigure::setSpaceBytes(int64_t required, int64_t free) {
    // Both values are written under one hold of the lock.
    std::lock_guard<std::mutex> g(lock_);
    requiredSpaceBytes_ = required;
    freeSpaceBytes_ = free;
}

void CConfigure::addDownloadUrl(const std::string& url) {
    std::lock_guard<std::mutex> g(lock_);
    urlCandidates_.push_back(url);
}

std::string CConfigure::getCurrentDownloadUrl() const {
    std::lock_guard<std::mutex> g(lock_);
    // The candidates form a stack: the current URL is the last one pushed, or the empty text when
    // none was pushed.
    return urlCandidates_.empty() ? std::string() : urlCandidates_.back();
}

// Returns false and keeps the list when one or no candidate is left, so the main URL stays current
// once every extra one has been dropped.
bool CConfigure::dropCurrentDownloadUrl() {
    std::lock_guard<std::mutex> g(lock_);
    if (urlCandidates_.size() <= 1) return false;  // the bottom entry is never dropped
    urlCandidates_.pop_back();
    return true;
}

std::vector<std::string> CConfigure::getDownloadUrls() const {
    std::lock_guard<std::mutex> g(lock_);
    return urlCandidates_;
}

std::string CConfigure::getLocalizedPrivacyUrl(const std::string& code) const {
    std::lock_guard<std::mutex> g(lock_);
    // A language code with no entry, or with an empty privacy link, falls back to the product
    // file's privacyUrl.
    auto it = localizedLinks_.find(code);
    if (it != localizedLinks_.end() && !it->second.first.empty()) return it->second.first;
    return privacyUrl;
}

std::string CConfigure::getLocalizedLicenseUrl(const std::string& code) const {
    std::lock_guard<std::mutex> g(lock_);
    // The same lookup on the terms link, falling back to licenseUrl.
    auto it = localizedLinks_.find(code);
    if (it != localizedLinks_.end() && !it->second.second.empty()) return it->second.second;
    return licenseUrl;
}

void CConfigure::setLocalizedLinks(const std::string& code, const std::string& privacy, const std::string& terms) {
    std::lock_guard<std::mutex> g(lock_);
    // Replaces both links for the code at once. An empty link makes its getter fall back for that
    // link only.
    localizedLinks_[code] = {privacy, terms};
}

void CConfigure::setBanner(int index, const BannerRecord& banner) {
    std::lock_guard<std::mutex> g(lock_);
    bannerTable_[index] = banner;
}

// The record is returned as a copy, so a later setBanner does not change what the caller holds.
BannerRecord CConfigure::getBanner(int index) {
    std::lock_guard<std::mutex> g(lock_);
    return bannerTable_[index];  // an absent index is added empty
}

std::map<int, BannerRecord> CConfigure::getBanners() const {
    std::lock_guard<std::mutex> g(lock_);
    return bannerTable_;
}

void CConfigure::addSubProgram(const SubProgramRecord& record) {
    std::lock_guard<std::mutex> g(lock_);
    subPrograms_.push_back(record);
}

int CConfigure::getSubProgramCount() const {
    std::lock_guard<std::mutex> g(lock_);
    return static_cast<int>(subPrograms_.size());
}

bool CConfigure::getSubProgram(int index, SubProgramRecord& out) const {
    std::lock_guard<std::mutex> g(lock_);
    // An out-of-range index, including a negative one, returns false and leaves out unchanged.
    if (index < 0 || index >= static_cast<int>(subPrograms_.size())) return false;
    out = subPrograms_[static_cast<size_t>(index)];
    return true;
}

bool CConfigure::setSubProgramState(int index, int32_t state) {
    std::lock_guard<std::mutex> g(lock_);
    if (index < 0 || index >= static_cast<int>(subPrograms_.size())) return false;
    // Only the downloaded field changes, and the index check is the same as in getSubProgram.
    subPrograms_[static_cast<size_t>(index)].downloaded = state;
    return true;
}

void CConfigure::addThreadHandle(cvos::ThreadPtr handle) {
    std::lock_guard<std::mutex> g(lock_);
    threadHandles_.push_back(std::move(handle));
}

void CConfigure::addTempFile(const std::string& path) {
    std::lock_guard<std::mutex> g(lock_);
    tempFiles_.push_back(path);
}

// Each path is unlinked and failures are ignored. The list is kept, so getTempFiles still returns
// the deleted paths and a second call tries them again.
void CConfigure::deleteTempFiles() {
    std::lock_guard<std::mutex> g(lock_);
    for (const auto& f : tempFiles_) unlink(f.c_str());
}

std::vector<std::string> CConfigure::getTempFiles() const {
    std::lock_guard<std::mutex> g(lock_);
    return tempFiles_;
}

// ---- predicates ----------------------------------------------------------------

bool CConfigure::isChinaSite() const {
    // Tests whether siteId is in a fixed list; any id not in the list, including the default 0,
    // gives false.
    static const int ids[] = {54, 93, 118, 127, 133, 290};
    return std::find(std::begin(ids), std::end(ids), siteId) != std::end(ids);
}

// The same membership test, on downloaderId.
bool CConfigure::isJpLangProduct() const {
    static const int ids[] = {117, 118, 119, 120, 122, 123, 124, 125};
    return std::find(std::begin(ids), std::end(ids), downloaderId) != std::end(ids);
}

bool CConfigure::isExtraTextProduct() const {
    // The same test on downloaderId against a separate list.
    static const int ids[] = {67, 68, 69, 128, 135, 157, 169, 226, 263, 285};
    return std::find(std::begin(ids), std::end(ids), downloaderId) != std::end(ids);
}

// ---- derived names ---------------------------------------------------------------

bool CConfigure::isWindowsPackage(const std::string& url) { return FuntionImpl::isWindowsPackage(url); }

// Returns the text between the last '/' and the first '.' after it, so "a/b/app.v2.exe" gives
// "app". With no '/' or no '.' in the last segment it falls back to the software name, which is
// empty before loading.
std::string CConfigure::getProductStem() const {
    std::string url = getDownloadUrl();
    auto slash = url.rfind('/');
    if (slash == std::string::npos) return getSoftwareName();
    auto dot = url.find('.', slash + 1);
    if (dot == std::string::npos) return getSoftwareName();
    return url.substr(slash + 1, dot - slash - 1);
}

// Cuts at the last dot instead: "a/b/app.v2.exe" with version "1.0" gives "app.v2_1.0", followed
// by ".exe" or ".apk" as isWindowsPackage decides.
std::string CConfigure::getPackageFileName() const {
    std::string url = getDownloadUrl();
    return LastSegmentWithoutExtension(url) + "_" + getSoftwareVersion() + (isWindowsPackage(url) ? ".exe" : ".apk");
}

std::string CConfigure::getAppFolder(const std::string& sub) const {
    // The base folder depends on the package type, and the path is base/CVDownloader/sub/stem. A
    // failed creation is only logged; the path is still returned, with a trailing '/'.
    std::string base = isWindowsPackage(getDownloadUrl()) ? cvos::LocalAppDataFolder() : cvos::DesktopFolder();
    std::string path = WithSlash(base) + "CVDownloader/" + sub + "/" + getProductStem();
    if (!cvos::CreateDirectories(path)) {
        cvos::OutputDebugString("创建文件夹失败");
        cvos::OutputDebugString(path);
    }
    return WithSlash(path);
}

std::string CConfigure::getLogFolder() const { return getAppFolder("logs"); }

// Computed once and cached. The path is built outside the lock because getLogFolder and
// getDownloadUrl take lock_. The second check keeps the first stored value when two callers race,
// so every caller gets the same file name.
std::string CConfigure::getLogFilePath() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!logFilePath_.empty()) return logFilePath_;
    }
    std::string path = getLogFolder() + LastSegmentWithoutExtension(getDownloadUrl()) + "_" + LocalTimeStamp17();
    path.resize(path.size() - 4);
    path += ".log";
    std::lock_guard<std::mutex> g(lock_);
    if (logFilePath_.empty()) logFilePath_ = path;
    return logFilePath_;
}

// Cached like the log path. The base is the temp folder for a Windows package and the desktop
// otherwise. The folder moves to the mount point that cvos::BestMountPoint returns when that
// differs from the base's mount point. A failed creation is logged, and the path is still cached
// and returned.
std::string CConfigure::getDownloadFolder() {
    {
        std::lock_guard<std::mutex> g(lock_);
        if (!downloadFolder_.empty()) return downloadFolder_;
    }
    std::string name = "CVDownloader/" + getProductStem();
    std::string base = isWindowsPackage(getDownloadUrl()) ? cvos::TempFolder() : cvos::DesktopFolder();
    std::string path = WithSlash(base) + name;
    // Move to the best drive when that is another mount point than the base's.
    if (auto best = cvos::BestMountPoint(); best && *best != cvos::MountPointOf(base))
        path = WithSlash(*best) + name;
    if (!cvos::CreateDirectories(path)) cvos::OutputDebugString("创建下载文件夹失败");
    path = WithSlash(path);
    std::lock_guard<std::mutex> g(lock_);
    downloadFolder_ = path;
    return downloadFolder_;
}
