/*
 * Formats the download summary values: ten-second time buckets, the attempt type and the speed in
 * MB/s.
 */
#include "install/download_report.h"

#include <cmath>
#include <cstdio>

namespace cvinstall {

std::string TenSecondLabel(int64_t k) {
    char buf[64];
    if (k == 0) {
        snprintf(buf, sizeof(buf), "%ds", 0);
    } else if (k % 10 != 0) {
        // For k=23, base is 20, giving "[21~30s]". k=30 takes the last branch and also gives
        // "[21~30s]".
        int64_t base = 10 * (k / 10);
        snprintf(buf, sizeof(buf), "[%lld~%llds]", static_cast<long long>(base + 1), static_cast<long long>(base + 10));
    } else {
        snprintf(buf, sizeof(buf), "[%lld~%llds]", static_cast<long long>(k - 9), static_cast<long long>(k));
    }
    return buf;
}

std::string DownloadTypeLabel(bool isRetry, int lastAttempt) {
    if (isRetry) return "Retry";
    return lastAttempt == 1 ? "First" : "AutoRetry";
}

double SpeedMBPerSecond(uint64_t totalBytes, uint32_t elapsedMs) {
    if (elapsedMs == 0) return 0.0;
    double bytesPerMs = static_cast<double>(static_cast<float>(totalBytes) / static_cast<float>(elapsedMs));
    // Bytes per ms times 1000 over 2^20: for example, 10485760 bytes in 5000 ms gives 2.0.
    return bytesPerMs / 1024 / 1024 * 1000;
}

double TruncateTwoDecimals(double v) { return std::trunc(v * 100.0) / 100.0; }

}  // namespace cvinstall
