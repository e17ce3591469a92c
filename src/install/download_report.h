// Labels of the download summary that the install worker reports.
#pragma once

#include <cstdint>
#include <string>

namespace cvinstall {

// "0s", or the ten-second bucket "[a~bs]" of a whole number of seconds.
std::string TenSecondLabel(int64_t seconds);

// "Retry" for a manual retry, else "First" when the first attempt ended the
// download, else "AutoRetry".
std::string DownloadTypeLabel(bool isRetry, int lastAttempt);

// The speed in MB/s of total bytes over elapsed ms (0 when no time passed).
double SpeedMBPerSecond(uint64_t totalBytes, uint32_t elapsedMs);

// A value truncated to two decimals.
double TruncateTwoDecimals(double v);

}  // namespace cvinstall
