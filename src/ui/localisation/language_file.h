// A language file of the skin ("language/language_xxx.xml") read into the
// texts of its two pages: "install_page" (texts of the main window's controls
// and the progress format) and "message_page" (texts of the message boxes).
#pragma once

#include <string>
#include <vector>

namespace cvlocal {

struct LanguageEntry {
    std::string name;  // the key, also the name of the control that shows it
    std::string text;  // may hold the kit's rich-text tags
};

// One page of a language file, entries in file order.
struct LanguagePage {
    bool present = false;
    std::vector<LanguageEntry> entries;

    // The text of the first entry with that name; nullptr when absent.
    const std::string* Find(const std::string& name) const;
    // The text of the entry, empty when absent.
    std::string Text(const std::string& name) const;
};

struct LanguageTexts {
    LanguagePage installPage;
    LanguagePage messagePage;
};

// Parses the XML of a language file. False when it is not well-formed XML;
// a file without a page gives that page with present == false.
bool ParseLanguageFile(const std::string& xml, LanguageTexts& out);

// "language/" + the language's file name (English outside 0..19).
std::string LanguageFilePath(int language);

// Reads and parses the language file of a language from the process's skin.
// False (and a log line) when the skin lacks the file or it does not parse.
bool LoadLanguageTexts(int language, LanguageTexts& out);

// The text of an "install_page" entry of a language, read from the skin each
// time; empty when the file, the page or the entry is missing.
std::string GetLocalizedText(int language, const std::string& name);

}  // namespace cvlocal
