// Stand-in for GetUserDefaultUILanguage: the locale of LC_ALL, LC_MESSAGES or
// LANG (the first one set) mapped to a Windows language identifier.
#pragma once

#include <cstdint>
#include <string>

namespace cvos {

uint16_t GetUserDefaultUILanguage();
// The mapping itself: "ja_JP.UTF-8" -> 0x0411, "es_ES" -> 0x0C0A, "C" -> 0x0409.
// A language the table lacks gives 0x0409.
uint16_t LangIdFromLocaleName(const std::string& locale);

}  // namespace cvos
