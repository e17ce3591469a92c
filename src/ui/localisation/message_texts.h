// The texts of a message box, taken from the "message_page" of a language
// file by the kind of the box.
#pragma once

#include <cstdint>
#include <string>

#include "ui/localisation/language_file.h"

namespace cvlocal {

// The language-file keys of one kind of box; an empty key means no text.
struct MessageKeys {
    const char* main;
    const char* question;
    const char* yes;
    const char* no;
};

// The keys of a kind of box (the EnumMsgType value); nullptr for kinds that
// take no texts from the language file (0, 1, 5 and unknown values).
const MessageKeys* MessageKeysForKind(int kind);

struct MessageBoxTexts {
    std::string main, question, yes, no;
};

// The four texts of a box. All empty when the page is absent or the kind has
// no keys; a key missing from the page leaves its text empty. For the disk
// space box "**1**" and "**2**" become the free and the required space as
// whole mebibytes followed by "MB".
MessageBoxTexts BuildMessageBoxTexts(const LanguagePage& messagePage, int kind, uint64_t freeBytes,
                                     uint64_t requiredBytes);

// The kind of the disk-space box, whose text takes the two sizes.
inline constexpr int kNoEnoughSpaceKind = 11;

// True when the box's main text is drawn as plain right-to-left text
// (right-aligned, RTL reading order) instead of rich text: the disk-space box
// while the installer's UI language is Arabic. The UI language decides, not
// the language the box was created with.
bool UsesRightToLeftPlainText(int kind, int uiLanguage);

}  // namespace cvlocal
