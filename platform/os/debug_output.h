// Stand-in for OutputDebugStringW: a line on standard error when CV_DEBUG is set.
#pragma once

#include <string>

namespace cvos {
void OutputDebugString(const std::string& text);
}
