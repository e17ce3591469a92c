// Checks the kit's rich-text tags in a language text: {f N}, {c #..}, {a},
// {u}, {b}, {i}, {s}, {p} with their closing forms, and the line break {n}.
#pragma once

#include <string>

namespace cvtest {

struct RichTextSummary {
    int links = 0;             // number of {a} ... {/a}
    std::string error;         // empty when the tags are well formed
};

// Walks the tags of `text`; reports unknown tags, closings without an
// opening, crossing tags, tags left open and font ids outside 0..maxFontId.
RichTextSummary CheckRichText(const std::string& text, int maxFontId);

// True when `text` is well-formed UTF-8.
bool IsValidUtf8(const std::string& text);

}  // namespace cvtest
