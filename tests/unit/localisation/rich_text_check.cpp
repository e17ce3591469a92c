/*
 * Validates the skin's rich-text markup and UTF-8 text for the localisation tests. CheckRichText
 * walks the text from each '{' to the next '}', keeping a stack of open paired tags that each
 * closing tag must match at the top. It returns at the first problem, with an error text and the
 * links counted so far. CheckArgument checks what follows the tag letter and writes its error
 * straight into the summary. IsValidUtf8 decodes each sequence and rejects bad lead or
 * continuation bytes, cut-off sequences, overlong forms, surrogates and values above 0x10FFFF.
 */
#include "rich_text_check.h"

#include <cctype>
#include <vector>

namespace cvtest {

namespace {

// {n} is not in this list; CheckRichText handles it as a tag that is never closed.
bool IsPairedTag(char c) { return std::string("fcaubisp").find(c) != std::string::npos; }

// Checks the argument of an opening tag: a font id, a colour, or nothing.
bool CheckArgument(char tag, const std::string& arg, int maxFontId, std::string& error) {
    if (tag == 'f') {
        // At most three digits keeps std::stoi within int range; {f} with no id fails here.
        if (arg.empty() || arg.size() > 3) {
            error = "{f} needs a font id";
            return false;
        }
        for (char c : arg)
            if (!std::isdigit(static_cast<unsigned char>(c))) {
                error = "bad font id '" + arg + "'";
                return false;
            }
        if (std::stoi(arg) > maxFontId) {
            error = "font id " + arg + " is not in the font table";
            return false;
        }
        return true;
    }
    if (tag == 'c') {
        // A colour is '#' plus six or eight hex digits, so size 7 or 9; {c red} fails on size.
        bool ok = arg.size() >= 2 && arg[0] == '#' && (arg.size() == 7 || arg.size() == 9);
        for (size_t i = 1; ok && i < arg.size(); ++i)
            ok = std::isxdigit(static_cast<unsigned char>(arg[i])) != 0;
        if (!ok) error = "bad colour '" + arg + "'";
        return ok;
    }
    if (tag == 'a') return true;  // a link may carry a target
    if (!arg.empty()) {
        error = std::string("tag {") + tag + "} takes no argument";
        return false;
    }
    return true;
}

}  // namespace

RichTextSummary CheckRichText(const std::string& text, int maxFontId) {
    RichTextSummary summary;
    std::vector<char> open;
    size_t pos = 0;
    while ((pos = text.find('{', pos)) != std::string::npos) {
        size_t end = text.find('}', pos);
        if (end == std::string::npos) {
            summary.error = "'{' without '}'";
            return summary;
        }
        // A '{' inside the braces becomes part of the body: "{f {a}" reads as tag f with argument
        // "{a" and fails as a bad font id.
        std::string body = text.substr(pos + 1, end - pos - 1);
        pos = end + 1;
        if (body.empty()) {
            summary.error = "empty tag {}";
            return summary;
        }
        if (body[0] == '/') {
            if (body.size() != 2 || !IsPairedTag(body[1])) {
                summary.error = "unknown closing tag {" + body + "}";
                return summary;
            }
            // Tags must nest: in {a}{u}x{/a}{/u}, {/a} meets u on top of the stack and fails.
            if (open.empty() || open.back() != body[1]) {
                summary.error = "closing tag {" + body + "} does not match the open tag";
                return summary;
            }
            open.pop_back();
            continue;
        }
        char tag = body[0];
        std::string arg;
        if (body.size() > 1) {
            // A tag name is one letter, and anything after it must follow a space, so {ab} is an
            // unknown tag.
            if (body[1] != ' ') {
                summary.error = "unknown tag {" + body + "}";
                return summary;
            }
            arg = body.substr(2);
        }
        if (tag == 'n') {
            if (!arg.empty()) summary.error = "{n} takes no argument";
            if (!summary.error.empty()) return summary;
            continue;
        }
        if (!IsPairedTag(tag)) {
            summary.error = "unknown tag {" + body + "}";
            return summary;
        }
        if (!CheckArgument(tag, arg, maxFontId, summary.error)) return summary;
        // The whole stack is searched, so a link anywhere inside another, as in {a}{b}{a}, fails.
        if (tag == 'a') {
            for (char outer : open)
                if (outer == 'a') {
                    summary.error = "link inside a link";
                    return summary;
                }
            ++summary.links;
        }
        open.push_back(tag);
    }
    // Only the innermost open tag is named.
    if (!open.empty()) summary.error = std::string("tag {") + open.back() + "} is never closed";
    return summary;
}

bool IsValidUtf8(const std::string& text) {
    size_t i = 0;
    while (i < text.size()) {
        unsigned char c = static_cast<unsigned char>(text[i]);
        int extra;
        unsigned int cp;
        if (c < 0x80) { ++i; continue; }
        if ((c & 0xE0) == 0xC0) { extra = 1; cp = c & 0x1F; }
        else if ((c & 0xF0) == 0xE0) { extra = 2; cp = c & 0x0F; }
        else if ((c & 0xF8) == 0xF0) { extra = 3; cp = c & 0x07; }
        else return false;
        // The sequence needs extra bytes after i, so its last byte must lie before text.size().
        if (i + extra >= text.size()) return false;  // sequence cut short
        for (int k = 1; k <= extra; ++k) {
            unsigned char cc = static_cast<unsigned char>(text[i + k]);
            if ((cc & 0xC0) != 0x80) return false;
            cp = (cp << 6) | (cc & 0x3F);
        }
        // A value below kMin[extra] could be written with fewer bytes and is rejected: "\xC0\xAF"
        // decodes to 0x2F, which is below 0x80.
        static const unsigned int kMin[] = {0, 0x80, 0x800, 0x10000};
        if (cp < kMin[extra] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
        i += extra + 1;
    }
    return true;
}

}  // namespace cvtest
