// Hands a URL or a file to the desktop's opener (xdg-open), as one argument:
// no shell ever sees it. Nothing happens for an empty text.
#pragma once

#include <string>

bool OpenWithDesktop(const std::string& target);
