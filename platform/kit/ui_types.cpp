/*
 * Rectangle helpers plus parsers for the attribute strings: colours, booleans, integers,
 * rectangles, sizes, separated lists, and case-insensitive comparison.
 */
#include "platform/kit/ui_types.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

namespace cvkit {

bool CDuiRect::Intersect(const RECT& a, const RECT& b) {
    left = std::max(a.left, b.left);
    top = std::max(a.top, b.top);
    right = std::min(a.right, b.right);
    bottom = std::min(a.bottom, b.bottom);
    // Rectangles that only touch at an edge count as not overlapping; all four fields are then
    // zeroed and the result is false.
    if (right <= left || bottom <= top) {
        left = top = right = bottom = 0;
        return false;
    }
    return true;
}

void CDuiRect::Union(const RECT& other) {
    const CDuiRect o(other);
    // An empty rectangle adds nothing, and a union into an empty one simply takes the other
    // rectangle.
    if (o.IsEmpty()) return;
    if (IsEmpty()) {
        *this = o;
        return;
    }
    left = std::min(left, o.left);
    top = std::min(top, o.top);
    right = std::max(right, o.right);
    bottom = std::max(bottom, o.bottom);
}

bool operator==(const RECT& a, const RECT& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

DWORD ParseColor(const std::string& value, DWORD fallback) {
    std::string v = value;
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.front()))) v.erase(v.begin());
    while (!v.empty() && std::isspace(static_cast<unsigned char>(v.back()))) v.pop_back();
    if (!v.empty() && v[0] == '#') v.erase(0, 1);
    else if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) v.erase(0, 2);
    // After trimming and removing a "#" or "0x" prefix, 1 to 8 hex digits are needed. "#FF0000"
    // has no alpha and becomes 0xFFFF0000, while "#80FF0000" keeps alpha 0x80; a bare "0x" keeps
    // its 'x' and returns fallback.
    if (v.empty() || v.size() > 8) return fallback;
    for (char c : v) {
        if (!std::isxdigit(static_cast<unsigned char>(c))) return fallback;
    }
    DWORD c = static_cast<DWORD>(std::strtoul(v.c_str(), nullptr, 16));
    if (v.size() <= 6) c |= 0xFF000000u;  // no alpha given: opaque
    return c;
}

bool ParseBool(const std::string& value) {
    return EqualsNoCase(value, "true") || value == "1";
}

int ParseInt(const std::string& value, int fallback) {
    if (value.empty()) return fallback;
    char* end = nullptr;
    long v = std::strtol(value.c_str(), &end, 10);
    // strtol reads the leading digits, so "12px" gives 12; text with no leading number gives the
    // fallback.
    if (end == value.c_str()) return fallback;
    return static_cast<int>(v);
}

RECT ParseRect(const std::string& value) {
    RECT rc;
    int* fields[4] = {&rc.left, &rc.top, &rc.right, &rc.bottom};
    auto parts = SplitString(value, ',');
    // Fields not present keep the RECT default, and anything after the fourth is ignored.
    for (size_t i = 0; i < parts.size() && i < 4; ++i) *fields[i] = ParseInt(parts[i], 0);
    return rc;
}

SIZE ParseSize(const std::string& value) {
    SIZE sz;
    auto parts = SplitString(value, ',');
    if (!parts.empty()) sz.cx = ParseInt(parts[0], 0);
    // A single number makes a square size: "16" gives 16x16.
    sz.cy = parts.size() > 1 ? ParseInt(parts[1], 0) : sz.cx;
    return sz;
}

std::vector<std::string> SplitString(const std::string& text, char sep) {
    std::vector<std::string> out;
    size_t start = 0;
    // Using <= makes a trailing separator yield an empty last element; "a," gives "a" and "", and
    // empty text gives one empty string.
    while (start <= text.size()) {
        size_t pos = text.find(sep, start);
        if (pos == std::string::npos) pos = text.size();
        out.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    return out;
}

bool EqualsNoCase(const std::string& a, const std::string& b) {
    // Compares byte by byte with std::tolower, so only single-byte letters match
    // case-insensitively.
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

std::string ToLower(std::string text) {
    for (auto& c : text) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

}  // namespace cvkit
