/*
 * Keeps the tables of the twenty UI languages and of the Windows language identifiers that map
 * onto them. Every lookup here falls back to English (0) for an unknown value, so callers always
 * get a usable row. DetectUiLanguage matches the user's UI language identifier against the system
 * table and also reports a region name for logging or telemetry. All tables are constant and are
 * scanned linearly, and the first match wins.
 */
#include "util/language_table.h"

#include "platform/os/locale.h"
#include "util/function_impl.h"

namespace {

// Indexed by EnumLanguage, so the row order must follow the enum exactly. Every list text starts
// with a space.
const LanguageInfo kLanguages[LanguageCount] = {
    {"en", " English", "language_english.xml", "license_english", "English", "en"},
    {"ja", " 日本語", "language_japanese.xml", "license_japanese", "Japanese", "ja"},
    {"zh-cn", " 简体中文", "language_chinese.xml", "license_chinese", "Chinese", "zhcn"},
    {"es", " Español", "language_spanish.xml", "license_spanish", "Spanish", "es"},
    {"de", " Deutsch", "language_german.xml", "license_german", "German", "de"},
    {"fr", " Français", "language_french.xml", "license_french", "French", "fr"},
    {"ru", " Русский", "language_russian.xml", "license_russian", "Russian", "ru"},
    {"pt", " Português", "language_portuguese.xml", "license_portuguese", "Portuguese", "pt"},
    {"ar", " العربية", "language_arabic.xml", "license_arabic", "Arabic", "ar"},
    {"it", " Italiano", "language_italiano.xml", "license_italiano", "Italiano", "it"},
    {"zh-tw", " 繁體中文", "language_chinesetrad.xml", "license_chinesetrad", "ChineseTrad", "zhtw"},
    {"ko", " 한국어", "language_korean.xml", "license_korean", "Korean", "ko"},
    {"nl", " Nederlands", "language_nederland.xml", "license_nederlands", "Nederlands", "nl"},
    {"id", " Bahasa Indonesia", "language_indonesian.xml", "license_indonesian", "Indonesian", "id"},
    {"tr", " Türkçe", "language_turkish.xml", "license_turkish", "Turkish", "tr"},
    {"hi", " हिंदी", "language_hindi.xml", "license_hindi", "Hindi", "hi"},
    {"th", " ภาษาไทย", "language_thai.xml", "license_thai", "Thai", "th"},
    {"my", " Bahasa Melayu", "language_malay.xml", "license_malay", "Malay", "my"},
    {"se", " Svenska", "language_swedish.xml", "license_swedish", "Swedish", "se"},
    {"cz", " Čeština", "language_czech.xml", "license_czech", "Czech", "cz"},
};

// Rows are searched front to back. Some identifiers share a region text: 0x040A and 0x0C0A both
// give "es-es", and 0x0412 and 0x0812 both give "ko-kr". Identifiers not listed map to English.
const SystemLanguageRow kSystemLanguages[] = {
    {0x0409, "en-us", English}, {0x0809, "en-gb", English}, {0x0C09, "en-au", English},
    {0x1009, "en-ca", English}, {0x1409, "en-nz", English}, {0x1809, "en-ie", English},
    {0x1C09, "en-za", English}, {0x2009, "en-jm", English}, {0x2409, "en-cb", English},
    {0x2809, "en-bz", English}, {0x2C09, "en-tt", English},
    {0x0411, "ja-jp", Japanese},
    {0x0804, "zh-cn", ChineseSimplified},
    {0x040A, "es-es", Spanish}, {0x080A, "es-mx", Spanish}, {0x0C0A, "es-es", Spanish},
    {0x100A, "es-gt", Spanish}, {0x140A, "es-cr", Spanish}, {0x180A, "es-pa", Spanish},
    {0x1C0A, "es-do", Spanish}, {0x200A, "es-ve", Spanish}, {0x240A, "es-co", Spanish},
    {0x280A, "es-pe", Spanish}, {0x2C0A, "es-ar", Spanish}, {0x300A, "es-ec", Spanish},
    {0x340A, "es-cl", Spanish}, {0x380A, "es-uy", Spanish}, {0x3C0A, "es-py", Spanish},
    {0x400A, "es-bo", Spanish}, {0x440A, "es-sv", Spanish}, {0x480A, "es-hn", Spanish},
    {0x4C0A, "es-ni", Spanish}, {0x500A, "es-pr", Spanish},
    {0x0407, "de-de", German}, {0x0807, "de-ch", German}, {0x0C07, "de-at", German},
    {0x1007, "de-lu", German}, {0x1407, "de-li", German},
    {0x040C, "fr-fr", French}, {0x080C, "fr-be", French}, {0x0C0C, "fr-ca", French},
    {0x100C, "fr-ch", French}, {0x140C, "fr-lu", French},
    {0x0419, "ru-ru", Russian},
    {0x0816, "pt-pt", Portuguese}, {0x0416, "pt-br", Portuguese},
    {0x0401, "ar-sa", Arabic},
    {0x0410, "it-it", Italian}, {0x0810, "it-ch", Italian},
    {0x0404, "zh-tw", ChineseTraditional}, {0x0C04, "zh-hk", ChineseTraditional},
    {0x0412, "ko-kr", Korean}, {0x0812, "ko-kr", Korean},
    {0x0413, "nl-nl", Dutch}, {0x0813, "nl-be", Dutch},
    {0x0421, "id-id", Indonesian},
    {0x041F, "tr-tr", Turkish},
    {0x0439, "hi-in", Hindi},
    {0x041E, "th-th", Thai},
    {0x083E, "ms-bn", Malay}, {0x043E, "ms-my", Malay},
    {0x041D, "sv-se", Swedish}, {0x081D, "sv-fi", Swedish},
    {0x0405, "cs-cz", Czech},
};
// Holds the row count to the 64 promised in the header, so adding or removing a row fails to
// compile until both are updated.
static_assert(sizeof kSystemLanguages / sizeof kSystemLanguages[0] == 64, "the system-language table has 64 rows");

}  // namespace

const LanguageInfo& GetLanguageInfo(int language) {
    // Negative values and values of LanguageCount or more read the English row instead of going
    // past the table.
    if (language < 0 || language >= LanguageCount) language = English;
    return kLanguages[language];
}

// Exact, case-sensitive comparison with the code column. For example, "zh-cn" gives
// ChineseSimplified, but "zh-CN" or "zh" gives English.
int LanguageFromCode(const std::string& code) {
    for (int i = 0; i < LanguageCount; ++i)
        if (code == kLanguages[i].code) return i;
    return English;
}

// Chooses by the numeric EnumLanguage value. 1 is Japanese, 11 is Korean, and 3 to 9 run from
// Spanish to Italian. Every other value, including out-of-range ones, takes the default face.
const char* LanguageFontFace(int language) {
    switch (language) {
        case 1: return "Meiryo UI";
        case 11: return "batang";
        case 3: case 4: case 5: case 6: case 7: case 8: case 9: return "Times New Roman";
        default: return "Microsoft YaHei";
    }
}

// Count comes from the array size, so it always matches the rows returned.
const SystemLanguageRow* SystemLanguageTable(int& count) {
    count = static_cast<int>(sizeof kSystemLanguages / sizeof kSystemLanguages[0]);
    return kSystemLanguages;
}

// Same first-match scan as DetectUiLanguage, but without a region name.
int LanguageFromLangId(uint16_t langId) {
    for (const auto& row : kSystemLanguages)
        if (row.langId == langId) return row.language;
    return English;
}

namespace FuntionImpl {

// Name is first set to "Unknown--" plus the decimal identifier, for example "Unknown--1045" for
// 0x0415. It is replaced by the row's region only on a match, so an unknown identifier returns
// English with that name still set.
int DetectUiLanguage(std::string& name) {
    uint16_t id = cvos::GetUserDefaultUILanguage();
    name = "Unknown--" + std::to_string(id);
    for (const auto& row : kSystemLanguages) {
        if (row.langId == id) {
            name = row.region;
            return row.language;
        }
    }
    return English;
}

// Goes through GetLanguageInfo, so an out-of-range value gives "en".
std::string GetLanguageCode(int language) { return GetLanguageInfo(language).code; }

}  // namespace FuntionImpl
