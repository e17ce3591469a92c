// The name table behind GetUiLanguageName, by Windows language identifier.
#pragma once

#include <cstdint>
#include <string>

namespace FuntionImpl {
// "English_United States" for 0x0409; "Neutral_Neutral" for 0, "Default_Default"
// for 0x0400, "0x%.4x_0x%.4x" for an identifier the table lacks.
std::string UiLanguageNameOf(uint16_t langId);
}  // namespace FuntionImpl
