// The values every telemetry event carries, worked out once per process, and
// the small state file galog.json.
#pragma once

#include <cstdint>
#include <string>

struct ReportValues {
    std::string downloaderVersion;  // "a.b.c.d" of the running executable, "" without a version note
    std::string fileNameTag;        // executable name between its last "_" and its last "."
    std::string osLabel;            // OS name + " 64bit" / " 32bit"
    std::string uiLanguageName;     // "English" of "English_United States"
    std::string uiCountryName;      // "United States"
    std::string tempFolder;         // ends in "/"
};

// Values set once by InitReportInfo.
struct ReportInfo {
    int32_t downloaderId = 0;
    int32_t siteId = 0;
    std::string softwareNameUtf8;
    std::string downloadUrlUtf8;
    bool isToolkit = false;
    int32_t mainPid = 0;
    bool isNewToday = false;
};

// The values of this process (executable, OS, UI language, temp folder).
ReportValues ComputeReportValues();

// The text strictly between the last "_" and the last "." of the file name
// (after the last "/"); "" when either is missing or they are in the wrong order.
std::string FileNameTagOf(const std::string& path);
// Splits "Language_Country" at the first "_"; both "Unknown" without "_".
void SplitUiLanguageName(const std::string& name, std::string& language, std::string& country);

struct LocalDate {
    int year = 0, month = 0, day = 0;
};
LocalDate TodayLocal();

// First run of the day: true (and the file written with today's date) unless
// galog.json already holds today's date. Other members of the file stay.
bool CheckNewToday(const std::string& galogPath, const LocalDate& today);
// Records the version under "version": creates the file with only that member
// when it is missing, rewrites it when the member is missing or differs.
void RecordVersion(const std::string& galogPath, const std::string& version);
