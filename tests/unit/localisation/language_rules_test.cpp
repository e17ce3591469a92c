/*
 * Tests the rules that turn the system locale, a language index or a combo code into a language,
 * pick the settings combo item, choose the bottom-bar inset, and check and fill the progress-label
 * format. AllComboCodes rebuilds the combo list from the language table in index order.
 * ScopedLocale swaps LC_ALL around each locale case so the test's own environment comes back
 * afterwards. ChooseComboItem takes the language by reference and may change it, so each case
 * starts from its own copy.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>

#include <string>
#include <vector>

#include "ui/localisation/language_rules.h"
#include "util/language_table.h"

namespace {

// The codes of the settings form's language list, in its order.
std::vector<std::string> AllComboCodes() {
    // Index i of the result is the code of language i, so an unfiltered list puts every language
    // at its own index.
    std::vector<std::string> codes;
    for (int i = 0; i < LanguageCount; ++i) codes.push_back(GetLanguageInfo(i).code);
    return codes;
}

// Sets LC_ALL for the life of the object and restores it afterwards.
class ScopedLocale {
public:
    explicit ScopedLocale(const char* value) {
        // The old value is copied before setenv, which may overwrite the string getenv returned;
        // the optional tells an unset LC_ALL from an empty one.
        if (const char* old = std::getenv("LC_ALL")) previous_ = old;
        setenv("LC_ALL", value, 1);
    }
    ~ScopedLocale() {
        // Puts back the saved value, or removes LC_ALL if it was unset when the object was made.
        if (previous_) setenv("LC_ALL", previous_->c_str(), 1);
        else unsetenv("LC_ALL");
    }

private:
    std::optional<std::string> previous_;
};

TEST(SystemLanguageTest, UserLocaleGivesTheLanguageOfTheTable) {
    struct Case {
        const char* locale;
        int language;
    };
    const Case cases[] = {
        {"es_ES.UTF-8", Spanish},          // 0x0C0A, modern sort
        {"es_MX.UTF-8", Spanish},
        {"ar_SA.UTF-8", Arabic},           // 0x0401: the only Arabic identifier in the table
        {"ar_IQ.UTF-8", English},          // 0x0801
        {"zh_SG.UTF-8", English},          // 0x1004
        {"zh_HK.UTF-8", ChineseTraditional},
        {"pt_BR.UTF-8", Portuguese},
        {"sv_FI.UTF-8", Swedish},
        {"ja_JP.UTF-8", Japanese},
        {"C", English},
    };
    for (const Case& c : cases) {
        // Declared inside the loop, so LC_ALL is restored at the end of each case before the next
        // one sets it.
        ScopedLocale locale(c.locale);
        EXPECT_EQ(cvlocal::SystemLanguageToEnum(), c.language) << c.locale;
    }
}

TEST(SystemLanguageTest, LanguageCodeIsEnglishOutsideTheTable) {
    EXPECT_EQ(cvlocal::LanguageCode(Czech), "cz");
    EXPECT_EQ(cvlocal::LanguageCode(ChineseSimplified), "zh-cn");
    EXPECT_EQ(cvlocal::LanguageCode(20), "en");
    EXPECT_EQ(cvlocal::LanguageCode(-1), "en");
}

TEST(ComboSelectionTest, ChoosesTheItemOfTheCurrentLanguage) {
    struct Case {
        const char* name;
        std::vector<std::string> languageList;
        int language;          // uiLanguage before the selection
        int expectedIndex;     // among the remaining items
        int expectedLanguage;  // uiLanguage after it
    };
    // When the current language's code is among the items, its index is returned and the language
    // kept; otherwise index 0 is chosen and the language becomes that item's, as {de, fr} on
    // English gives German.
    const Case cases[] = {
        {"all items, Japanese system", {}, Japanese, 1, Japanese},
        {"all items, Czech system", {}, Czech, 19, Czech},
        {"only German and French on an English system", {"de", "fr"}, English, 0, German},
        {"English only on a Korean system", {"en"}, Korean, 0, English},
        {"product list keeps the system language (combo order)", {"fr", "ko", "ja"}, Korean, 2, Korean},
        {"unknown codes in the list are no items", {"xx", "it"}, Russian, 0, Italian},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // An empty product list keeps every combo code; codes not in the combo, such as xx, are
        // dropped.
        std::vector<std::string> items = cvlocal::FilterLanguageCodes(AllComboCodes(), c.languageList);
        int language = c.language;
        EXPECT_EQ(cvlocal::ChooseComboItem(items, language), c.expectedIndex);
        EXPECT_EQ(language, c.expectedLanguage);
    }
}

TEST(ComboSelectionTest, FilterKeepsItemOrderAndEmptyListKeepsAll) {
    EXPECT_EQ(cvlocal::FilterLanguageCodes(AllComboCodes(), {}).size(), size_t(LanguageCount));
    // The result follows the combo order, not the order of the list given.
    EXPECT_EQ(cvlocal::FilterLanguageCodes(AllComboCodes(), {"cz", "en", "ar"}),
              (std::vector<std::string>{"en", "ar", "cz"}));
}

TEST(ComboSelectionTest, WalksFromTheLastItemAndHandlesNoItems) {
    // Two items with the same code: the later one is the selection.
    int language = French;
    EXPECT_EQ(cvlocal::ChooseComboItem({"en", "fr", "de", "fr"}, language), 3);
    EXPECT_EQ(language, French);

    language = Thai;
    // No items give -1 and leave the language as it was.
    EXPECT_EQ(cvlocal::ChooseComboItem({}, language), -1);
    EXPECT_EQ(language, Thai);
}

TEST(ComboSelectionTest, UnknownComboCodeMeansEnglish) {
    EXPECT_EQ(cvlocal::ComboCodeToLanguage("nl"), Dutch);
    EXPECT_EQ(cvlocal::ComboCodeToLanguage("zh-tw"), ChineseTraditional);
    // Codes are matched exactly: upper case and the empty code both fall back to English.
    EXPECT_EQ(cvlocal::ComboCodeToLanguage("NL"), English);
    EXPECT_EQ(cvlocal::ComboCodeToLanguage(""), English);
}

TEST(BottomBarInsetTest, SixteenForOneLineLanguagesEightForTheOthers) {
    const std::vector<int> wide = {English, Japanese, ChineseSimplified, Arabic, ChineseTraditional,
                                   Korean, Swedish};
    for (int language = 0; language < LanguageCount; ++language) {
        SCOPED_TRACE(GetLanguageInfo(language).englishName);
        bool isWide = std::find(wide.begin(), wide.end(), language) != wide.end();
        cvlocal::Inset inset = cvlocal::BottomBarInset(language);
        // Top and bottom are 16 for the seven listed languages and 8 for every other index; left
        // and right are always 0.
        int expected = isWide ? 16 : 8;
        EXPECT_EQ(inset.left, 0);
        EXPECT_EQ(inset.top, expected);
        EXPECT_EQ(inset.right, 0);
        EXPECT_EQ(inset.bottom, expected);
    }
}

TEST(PercentFormatTest, AcceptsOnlyOneDoubleConversion) {
    struct Case {
        const char* format;
        bool valid;
    };
    // Valid formats have exactly one f or g conversion, with optional width, precision or l, and
    // any number of %%; a star width, L, %n, %d, %s, %x, a lone trailing % and a second conversion
    // all fail.
    const Case cases[] = {
        {"%0.f%%", true},   {"%0.f %%", true},    {"%.1f%%", true},  {"%3.0f%%", true},
        {"%lf", true},      {"%%%g", true},       {"%d%%", false},   {"%s", false},
        {"%0.f%% %f", false}, {"%%", false},      {"", false},       {"%*f", false},
        {"%Lf", false},     {"%n%f", false},      {"%0.f%", false},  {"%x%f", false},
        {"%.f%%%d", false}, {"done", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(cvlocal::IsValidPercentFormat(c.format), c.valid) << "'" << c.format << "'";
}

TEST(PercentFormatTest, FormatsTheNumberAndFallsBackOnABadFormat) {
    EXPECT_EQ(cvlocal::FormatPercentLabel("%0.f%%", 42.0), "42%");
    EXPECT_EQ(cvlocal::FormatPercentLabel("%0.f %%", 7.0), "7 %");
    EXPECT_EQ(cvlocal::FormatPercentLabel("Downloading %.1f%%", 12.5), "Downloading 12.5%");
    // A format that would read a string or an int is never handed to printf.
    EXPECT_EQ(cvlocal::FormatPercentLabel("%s%%", 42.0), "42%");
    // The fallback drops the given text and gives just the number followed by %, so 64.0 becomes
    // "64%".
    EXPECT_EQ(cvlocal::FormatPercentLabel("%d%% %n", 64.0), "64%");
    // Long texts are not cut.
    std::string longFormat(600, 'x');
    longFormat += "%0.f%%";
    // The 600-byte prefix comes back whole, ahead of 99%.
    EXPECT_EQ(cvlocal::FormatPercentLabel(longFormat, 99.0), std::string(600, 'x') + "99%");
}

}  // namespace
