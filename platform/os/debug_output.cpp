/*
 * Writes debug text, one line each, to stderr only while CV_DEBUG is set.
 */
#include "debug_output.h"

#include <cstdio>
#include <cstdlib>

namespace cvos {
void OutputDebugString(const std::string& text) {
    if (!std::getenv("CV_DEBUG")) return;
    std::fprintf(stderr, "%s\n", text.c_str());
}
}  // namespace cvos
