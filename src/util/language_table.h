// The twenty UI languages and the tables that map them to codes, files and
// fonts. The value of EnumLanguage is the index into every table.
#pragma once

#include <cstdint>
#include <string>

enum EnumLanguage {
    English = 0, Japanese, ChineseSimplified, Spanish, German, French, Russian, Portuguese, Arabic,
    Italian, ChineseTraditional, Korean, Dutch, Indonesian, Turkish, Hindi, Thai, Malay, Swedish, Czech,
    LanguageCount
};

struct LanguageInfo {
    const char* code;           // combo user data, link and banner language code
    const char* listText;       // text of the combo item
    const char* file;           // file under "language/" in the skin
    const char* licenseControl; // rich-text control of the licence form
    const char* englishName;    // reported by telemetry
    const char* installerCode;  // value of the setup program's /LANG=
};

const LanguageInfo& GetLanguageInfo(int language);  // English outside 0..19
// Code -> value; a code not in the table gives English.
int LanguageFromCode(const std::string& code);
// The carousel's text font for a language.
const char* LanguageFontFace(int language);

struct SystemLanguageRow {
    uint16_t langId;
    const char* region;
    int language;
};
// The 64 rows of the system-language table.
const SystemLanguageRow* SystemLanguageTable(int& count);
// Exact lookup of a Windows language identifier; 0 (English) when absent.
int LanguageFromLangId(uint16_t langId);
