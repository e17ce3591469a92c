/*
 * Holds the language rules that need no window: mapping system and combo codes to the language
 * enum, picking the combo item, the licence bar inset, and the progress label. The label format
 * comes from a language file, so IsValidPercentFormat scans it first, and FormatPercentLabel uses
 * the default format for any that would not take exactly one double.
 */
#include "ui/localisation/language_rules.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/os/locale.h"
#include "util/language_table.h"
#include "util/logging.h"

namespace cvlocal {

int SystemLanguageToEnum() { return LanguageFromLangId(cvos::GetUserDefaultUILanguage()); }

std::string LanguageCode(int language) { return GetLanguageInfo(language).code; }

int ComboCodeToLanguage(const std::string& code) { return LanguageFromCode(code); }

std::vector<std::string> FilterLanguageCodes(const std::vector<std::string>& itemCodes,
                                             const std::vector<std::string>& languageList) {
    // An empty limit list means no limit; duplicates among the items are each kept.
    if (languageList.empty()) return itemCodes;
    std::vector<std::string> kept;
    for (const std::string& code : itemCodes)
        if (std::find(languageList.begin(), languageList.end(), code) != languageList.end())
            kept.push_back(code);
    return kept;
}

int ChooseComboItem(const std::vector<std::string>& itemCodes, int& language) {
    if (itemCodes.empty()) return -1;
    // Walking backwards means that when several items map to the language, the last of them is
    // picked.
    for (int i = static_cast<int>(itemCodes.size()) - 1; i >= 0; --i)
        if (ComboCodeToLanguage(itemCodes[i]) == language) return i;
    // No item matches, so the first item is chosen and the caller's language is rewritten to match
    // it.
    language = ComboCodeToLanguage(itemCodes.front());
    return 0;
}

Inset BottomBarInset(int language) {
    switch (language) {
        case English: case Japanese: case ChineseSimplified: case Arabic:
        case ChineseTraditional: case Korean: case Swedish:
            // Only top and bottom change; left and right stay zero.
            return {0, 16, 0, 16};
        default:
            return {0, 8, 0, 8};
    }
}

bool IsValidPercentFormat(const std::string& format) {
    int conversions = 0;
    // Traced on "%0.f%%": '0' is taken as a flag, '.' with no digits as the precision, 'f' counts
    // one conversion, and "%%" is passed over, so the result is true.
    for (size_t i = 0; i < format.size(); ++i) {
        if (format[i] != '%') continue;
        ++i;
        // "%%" is a literal percent sign and consumes no argument.
        if (i < format.size() && format[i] == '%') continue;
        while (i < format.size() && std::strchr("-+ #0'", format[i]) != nullptr) ++i;
        while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        if (i < format.size() && format[i] == '.') {
            ++i;
            while (i < format.size() && format[i] >= '0' && format[i] <= '9') ++i;
        }
        if (i < format.size() && format[i] == 'l') ++i;  // "%lf" is a double too
        // A '%' at the end, '*', 'L', or any conversion other than a floating one rejects the
        // whole format.
        if (i >= format.size() || std::strchr("fFeEgGaA", format[i]) == nullptr) return false;
        ++conversions;
    }
    // Zero conversions are rejected as well as two or more.
    return conversions == 1;
}

std::string FormatPercentLabel(const std::string& format, double percent) {
    const char* used = format.c_str();
    if (!IsValidPercentFormat(format)) {
        CV_LOG << "install_label format is not a one-number format, using the default: " << format;
        used = kDefaultPercentFormat;
    }
    char buffer[512];
    // snprintf returns the full length the text needs, even when it is cut short.
    int length = std::snprintf(buffer, sizeof buffer, used, percent);
    if (length < 0) return std::string();
    if (static_cast<size_t>(length) < sizeof buffer) return std::string(buffer, length);
    // A longer text is formatted again into a buffer one byte bigger, for the terminator, which is
    // then trimmed off.
    std::string text(static_cast<size_t>(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), used, percent);
    text.resize(static_cast<size_t>(length));
    return text;
}

}  // namespace cvlocal
