/*
 * Gathers the values each telemetry event carries and keeps the small galog.json state file.
 * ComputeReportValues reads the executable path, version, OS and UI language. CheckNewToday and
 * RecordVersion each read the file as a JSON object, change their own members in place and write
 * the whole object back, so the members the other one wrote are kept. A missing file makes the
 * read fail, while a file that cannot be parsed, or is not an object, reads as an empty object.
 */
#include "report_values.h"

#include <json/json.h>

#include <ctime>
#include <fstream>
#include <memory>
#include <sstream>
#include <sys/stat.h>

#include "platform/os/special_folders.h"
#include "util/function_impl.h"

namespace {

// Returns false only when the file cannot be opened; a parse error still returns true with out set
// to an empty object, so callers then rebuild the file from nothing.
bool ReadJsonObject(const std::string& path, Json::Value& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::stringstream ss;
    ss << in.rdbuf();
    std::string text = ss.str();
    Json::CharReaderBuilder b;
    std::unique_ptr<Json::CharReader> reader(b.newCharReader());
    Json::Value v;
    std::string errors;
    if (reader->parse(text.data(), text.data() + text.size(), &v, &errors) && v.isObject()) {
        out = v;
    } else {
        out = Json::Value(Json::objectValue);  // unreadable counts as an empty object
    }
    return true;
}

void WriteJsonObject(const std::string& path, const Json::Value& v) {
    Json::StreamWriterBuilder b;
    b["indentation"] = "   ";
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (out) out << Json::writeString(b, v) << "\n";  // write failures are ignored
}

int IntMember(const Json::Value& v, const char* key) {
    const Json::Value& m = v[key];
    // A string, double or missing member gives 0, which never matches a date from TodayLocal
    // because its month and day are at least 1.
    return m.isInt() ? m.asInt() : (m.isUInt() ? static_cast<int>(m.asUInt()) : 0);
}

}  // namespace

std::string FileNameTagOf(const std::string& path) {
    auto slash = path.rfind('/');
    std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    auto us = name.rfind('_');
    auto dot = name.rfind('.');
    // Example: "/opt/app/setup_abc.bin" gives "abc", while "setup.v1_x" has its dot before the
    // underscore and gives "".
    if (us == std::string::npos || dot == std::string::npos || dot <= us) return {};
    return name.substr(us + 1, dot - us - 1);
}

void SplitUiLanguageName(const std::string& name, std::string& language, std::string& country) {
    // Only the first underscore splits, so "Chinese_Simplified_China" gives language "Chinese" and
    // country "Simplified_China".
    auto us = name.find('_');
    if (us == std::string::npos) {
        language = country = "Unknown";
        return;
    }
    language = name.substr(0, us);
    country = name.substr(us + 1);
}

ReportValues ComputeReportValues() {
    ReportValues v;
    std::string exe = cvos::ExecutablePath();
    v.downloaderVersion = FuntionImpl::GetFileVersionText(exe);
    v.fileNameTag = FileNameTagOf(exe);
    float version = 0;
    v.osLabel = FuntionImpl::GetOsVersionName(version) + (FuntionImpl::IsWow64() ? " 64bit" : " 32bit");
    SplitUiLanguageName(FuntionImpl::GetUiLanguageName(), v.uiLanguageName, v.uiCountryName);
    v.tempFolder = cvos::TempFolder();
    return v;
}

LocalDate TodayLocal() {
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // tm_year counts from 1900 and tm_mon from 0, so both are shifted to calendar numbers.
    return LocalDate{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday};
}

bool CheckNewToday(const std::string& galogPath, const LocalDate& today) {
    Json::Value v(Json::objectValue);
    if (ReadJsonObject(galogPath, v)) {
        if (IntMember(v, "year") == today.year && IntMember(v, "month") == today.month &&
            IntMember(v, "day") == today.day)
            return false;
    }
    // The date is set on the object just read, so a stored "version" member survives the rewrite.
    v["year"] = today.year;
    v["month"] = today.month;
    v["day"] = today.day;
    WriteJsonObject(galogPath, v);
    return true;
}

void RecordVersion(const std::string& galogPath, const std::string& version) {
    Json::Value v(Json::objectValue);
    // A missing or unopenable file is replaced by a new file that holds only the version.
    if (!ReadJsonObject(galogPath, v)) {
        Json::Value fresh(Json::objectValue);
        fresh["version"] = version;
        WriteJsonObject(galogPath, fresh);
        return;
    }
    // Nothing is written when the stored version already matches, so a repeated call costs only a
    // read.
    if (v["version"].isString() && v["version"].asString() == version) return;
    v["version"] = version;
    WriteJsonObject(galogPath, v);
}
