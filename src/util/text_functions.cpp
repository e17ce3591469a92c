// Text conversions, labels and small string formats of FuntionImpl.
#include <openssl/evp.h>

#include <cctype>
#include <climits>
#include <cstdio>
#include <ctime>

#include "util/function_impl.h"

namespace FuntionImpl {

// On Linux both sides are UTF-8: the conversions keep the bytes.
std::string ToUtf8(const std::string& text) { return text; }
// Utf8ToWide keeps std::string as its type here as well, so callers written for a wide string get
// the same UTF-8 bytes back.
std::string Utf8ToWide(const std::string& text) { return text; }
std::string AnsiToUtf8(const std::string& text) { return text; }

// Replaces each non-overlapping match from left to right and returns how many it replaced. The
// search resumes after the inserted text, so a replacement that contains the pattern ("a" to "aa")
// is not matched again and the loop ends. Empty text or an empty pattern gives 0 and leaves the
// text unchanged.
int ReplaceAll(std::string& text, const std::string& from, const std::string& to) {
    if (text.empty() || from.empty()) return 0;
    int count = 0;
    size_t pos = 0;
    while ((pos = text.find(from, pos)) != std::string::npos) {
        text.replace(pos, from.size(), to);
        pos += to.size();
        ++count;
    }
    return count;
}

// Gives the lowercase hex of the MD5 digest, two characters per byte, which is 32 characters for
// MD5; it is an empty string when the digest call fails.
std::string Md5ToHex(const std::string& data) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), digest, &len, EVP_md5(), nullptr) != 1) return {};
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out.push_back(hex[digest[i] >> 4]);
        out.push_back(hex[digest[i] & 15]);
    }
    return out;
}

std::string MakeRangeLabel(int64_t value, int64_t step, const std::string& unit) {
    if (step == 0) return "[0~0]" + unit;
    // Division truncates toward zero, so value 2500 with step 1000 gives "[2000~3000]" and -2500
    // gives "[-2000~-1000]". INT64_MIN / -1 would overflow, so that case takes 0.
    int64_t q = (value == INT64_MIN && step == -1) ? 0 : value / step;
    return "[" + std::to_string(q * step) + "~" + std::to_string((q + 1) * step) + "]" + unit;
}

std::string FormatByteSize(int64_t bytes) {
    const int64_t KB = 1024, MB = KB * 1024, GB = MB * 1024;
    if (bytes < KB) return std::to_string(bytes) + "B";
    // Uses the largest unit not above the size: 1536 is not a whole KB and prints "1.50KB", while
    // 2048 prints "2KB". Anything below 1024, negatives included, prints in bytes.
    int64_t unit = bytes < MB ? KB : bytes < GB ? MB : GB;
    const char* name = bytes < MB ? "KB" : bytes < GB ? "MB" : "GB";
    if (bytes % unit == 0) return std::to_string(bytes / unit) + name;
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.2f%s", static_cast<double>(bytes) / static_cast<double>(unit), name);
    return buf;
}

std::string GetChinaTimeText() {
    time_t now = time(nullptr) + 8 * 3600;  // UTC+8, no daylight rule
    struct tm t{};
    // gmtime_r on the shifted time gives the UTC+8 wall clock without consulting the local time
    // zone.
    gmtime_r(&now, &t);
    char buf[96];
    std::snprintf(buf, sizeof buf, "%04d-%02d-%02d %02d:%02d:%02d", t.tm_year + 1900, t.tm_mon + 1, t.tm_mday,
                  t.tm_hour, t.tm_min, t.tm_sec);
    return buf;
}

std::string GetSiteChannelType(int siteId) {
    switch (siteId) {
        case 2: case 8: case 74: case 84: case 206: case 293: case 305: case 338:
            return "PPC";
        case 54: case 93: case 290: case 354:
            return "CN";
        default:
            return "SEO";
    }
}

std::string GetRnclid(const std::string& tag) {
    // A tag longer than 20 characters that starts with '2' yields everything from index 20 on; any
    // other tag yields "".
    if (tag.size() > 20 && tag[0] == '2') return tag.substr(20);
    return {};
}

bool isWindowsPackage(const std::string& url) {
    return url.size() < 4 || url.compare(url.size() - 4, 4, ".exe") == 0;
}

std::vector<std::string> splitString(const std::string& text, const std::string& separator) {
    std::vector<std::string> parts;
    if (text.empty()) return parts;
    if (separator.empty()) return {text};
    // Empty pieces are kept: "a,,b" split on "," gives "a", "", "b", and a trailing separator adds
    // a final "".
    size_t start = 0, pos;
    while ((pos = text.find(separator, start)) != std::string::npos) {
        parts.push_back(text.substr(start, pos - start));
        start = pos + separator.size();
    }
    parts.push_back(text.substr(start));
    return parts;
}

int64_t ParseInt64(const std::string& text) {
    size_t i = 0;
    while (i < text.size() && std::isspace(static_cast<unsigned char>(text[i]))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // Accumulate negatively so that INT64_MIN parses; saturate like strtoll.
    int64_t v = 0;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
        int d = text[i] - '0';
        // The bound checks that v*10-d still fits. With v at -922337203685477580, digit 8 lands
        // exactly on INT64_MIN, while digit 9 saturates. Once saturated, the remaining digits are
        // skipped so parsing ends at the same place.
        if (v < (INT64_MIN + d) / 10) { v = INT64_MIN; while (i + 1 < text.size() && std::isdigit(static_cast<unsigned char>(text[i + 1]))) ++i; break; }
        v = v * 10 - d;
    }
    if (negative) return v;
    // Only the INT64_MIN magnitude cannot be negated, so "9223372036854775808" and anything larger
    // give INT64_MAX. Text with no digits gives 0.
    return v == INT64_MIN ? INT64_MAX : -v;
}

int32_t ParseInt32(const std::string& text) {
    int64_t v = ParseInt64(text);
    // Clamps to the 32-bit range instead of truncating, so "3000000000" gives INT32_MAX.
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

}  // namespace FuntionImpl
