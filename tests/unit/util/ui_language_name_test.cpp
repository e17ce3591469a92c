/*
 * Checks that UiLanguageNameOf maps language identifiers to "Language_Country" names from a table.
 * Neutral and default ids get their own names, and ids not in the table are shown in lowercase hex
 * in both halves. It also checks that GetUiLanguageName derives the id from the LC_ALL locale.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "util/function_impl.h"
#include "util/ui_language_names.h"

namespace {

// An id not in the table is written as four lowercase hex digits twice, so 0xABCD becomes
// "0xabcd_0xabcd".
TEST(UiLanguageName, IdentifiersMapToLanguageAndCountry) {
    struct Case {
        uint16_t id;
        const char* name;
    } cases[] = {
        {0x0409, "English_United States"},
        {0x0C1A, "Serbian_Serbia (Cyrillic)"},
        {0x081A, "Serbian_Serbia (Latin)"},
        {0x0414, "Norwegian_Norway (Bokm?l)"},
        {0x042F, "Macedonian (FYROM)_Macedonian (FYROM)"},
        {0x3801, "Arabic_U.A.E."},
        {0x500A, "Spanish_Puerto Rico"},
        {0x0401, "Arabic_Saudi Arabia"},
        {0x0000, "Neutral_Neutral"},
        {0x0400, "Default_Default"},
        {0x1234, "0x1234_0x1234"},
        {0x0417, "0x0417_0x0417"},  // Romansh: not in the table
        {0xABCD, "0xabcd_0xabcd"},
    };
    for (const auto& c : cases) EXPECT_EQ(FuntionImpl::UiLanguageNameOf(c.id), c.name) << std::hex << c.id;
}

// "sr_RS" picks the Cyrillic Serbian entry and "C" falls back to US English. LC_ALL is restored
// afterwards, and an empty previous value is restored as unset.
TEST(UiLanguageName, FollowsTheUsersLocale) {
    std::string saved = getenv("LC_ALL") ? getenv("LC_ALL") : "";
    struct Case {
        const char* locale;
        const char* name;
    } cases[] = {
        {"sr_RS.UTF-8", "Serbian_Serbia (Cyrillic)"},
        {"ja_JP.UTF-8", "Japanese_Japan"},
        {"pt_BR", "Portuguese_Brazil"},
        {"C", "English_United States"},
    };
    for (const auto& c : cases) {
        setenv("LC_ALL", c.locale, 1);
        EXPECT_EQ(FuntionImpl::GetUiLanguageName(), c.name) << c.locale;
    }
    if (saved.empty()) unsetenv("LC_ALL");
    else setenv("LC_ALL", saved.c_str(), 1);
}

}  // namespace
