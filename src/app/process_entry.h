// The whole life of the installer process: start-up, the single-instance
// decision, the start-up gates, the window's message loop and the shutdown.
#pragma once

#include <cstdint>
#include <string>

#include "platform/os/single_instance.h"

// Taken as the very first action; the window reports the time to its first show.
extern uint32_t ProcessStartTick;
// The single-instance lock ("VLY_Downloader_%d"); the crash handler releases it too.
extern cvos::SingleInstance InstanceMutex;
// "CV_UI_Frame_%d" with the product's Downloader_id.
extern std::string MainWindowClassName;

// commandLine is the command line without the program name. Returns 0 always.
int wWinMain(const std::string& commandLine);

// The argument of the crash-report mode: the text after "-dmp " when the
// command line contains it, nothing otherwise.
bool CrashReportArgument(const std::string& commandLine, std::string& argument);
