// Window-free rules of the UI language: which combo item is chosen at start,
// the inset of the licence bar per language, and the progress label format.
#pragma once

#include <string>
#include <vector>

namespace cvlocal {

// The EnumLanguage of the user's UI language (the system-language table),
// English when the table does not know it.
int SystemLanguageToEnum();

// The language code of a language ("en" outside 0..19): the link and banner
// language code.
std::string LanguageCode(int language);

// Combo user data (a language code) -> EnumLanguage; unknown codes give 0.
int ComboCodeToLanguage(const std::string& code);

// The codes of the combo items that stay when the product limits its
// languages: all of them when `languageList` is empty, otherwise those in it
// (item order kept).
std::vector<std::string> FilterLanguageCodes(const std::vector<std::string>& itemCodes,
                                             const std::vector<std::string>& languageList);

// The item to select among the combo's codes: walking from the last item to
// the first, the first one whose code maps to `language`. When none does, the
// first item is chosen and `language` becomes the value of its code. -1 (and
// `language` unchanged) when there are no items.
int ChooseComboItem(const std::vector<std::string>& itemCodes, int& language);

struct Inset {
    int left, top, right, bottom;
};
// Inset of the licence check-box bar ("layout_bottom_set"): the languages
// whose link text wraps to two lines get 16 pixels above and below, the
// others 8.
Inset BottomBarInset(int language);

// The format the English file uses for the percentage label.
inline constexpr const char* kDefaultPercentFormat = "%0.f%%";

// True when `format` is a printf format that consumes exactly one double and
// nothing else ("%%" literals allowed; no '*', no 'L', no other conversion).
bool IsValidPercentFormat(const std::string& format);

// The label text for a percentage. The format comes from a language file;
// one that would not take exactly one double is replaced by the default
// rather than handed to printf.
std::string FormatPercentLabel(const std::string& format, double percent);

}  // namespace cvlocal
