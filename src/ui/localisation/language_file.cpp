/*
 * Reads a skin language file as XML and pulls out the named children of its "install_page" and
 * "message_page" elements as name/text pairs. ParseLanguageFile works on text already in memory;
 * LoadLanguageTexts first fetches the file from the skin by the language's path and logs why it
 * failed. GetLocalizedText repeats that whole read for each text it returns. Every entry point
 * resets its output first, so a failed call leaves empty pages.
 */
#include "ui/localisation/language_file.h"

#include <tinyxml2.h>

#include "platform/os/skin_resource.h"
#include "util/language_table.h"
#include "util/logging.h"

namespace cvlocal {

namespace {

// Depth-first search for the element whose "name" attribute is `name`, the
// same way the kit finds a control by name in a loaded form.
const tinyxml2::XMLElement* FindNamed(const tinyxml2::XMLElement* element, const char* name) {
    // Pre-order: an element is checked before its subtree, and its subtree before its later
    // siblings, so the first match in document order wins.
    for (; element != nullptr; element = element->NextSiblingElement()) {
        const char* own = element->Attribute("name");
        if (own != nullptr && std::string(own) == name) return element;
        if (const tinyxml2::XMLElement* found = FindNamed(element->FirstChildElement(), name))
            return found;
    }
    return nullptr;
}

void ReadPage(const tinyxml2::XMLElement* root, const char* pageName, LanguagePage& page) {
    // Reset first so a page absent from the file stays empty with present false.
    page = LanguagePage{};
    const tinyxml2::XMLElement* container = FindNamed(root, pageName);
    if (container == nullptr) return;
    page.present = true;
    // Only direct children of the page element become entries; deeper elements are not read.
    for (const tinyxml2::XMLElement* child = container->FirstChildElement(); child != nullptr;
         child = child->NextSiblingElement()) {
        const char* name = child->Attribute("name");
        if (name == nullptr || *name == '\0') continue;  // unnamed controls carry no text key
        const char* text = child->Attribute("text");
        // A child without "text" gives an empty text; duplicate names are all kept, and Find
        // returns the first.
        page.entries.push_back({name, text != nullptr ? text : ""});
    }
}

}  // namespace

const std::string* LanguagePage::Find(const std::string& name) const {
    for (const LanguageEntry& entry : entries)
        if (entry.name == name) return &entry.text;
    return nullptr;
}

std::string LanguagePage::Text(const std::string& name) const {
    const std::string* text = Find(name);
    return text != nullptr ? *text : std::string();
}

bool ParseLanguageFile(const std::string& xml, LanguageTexts& out) {
    // Cleared before parsing so a failed parse leaves both pages absent.
    out = LanguageTexts{};
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return false;
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (root == nullptr) return false;
    ReadPage(root, "install_page", out.installPage);
    ReadPage(root, "message_page", out.messagePage);
    return true;
}

std::string LanguageFilePath(int language) {
    return std::string("language/") + GetLanguageInfo(language).file;
}

bool LoadLanguageTexts(int language, LanguageTexts& out) {
    out = LanguageTexts{};
    const std::string path = LanguageFilePath(language);
    std::string xml;
    if (!cvos::ReadSkinFile(path, xml)) {
        CV_LOG << "language file missing from the skin: " << path;
        return false;
    }
    if (!ParseLanguageFile(xml, out)) {
        CV_LOG << "language file is not valid XML: " << path;
        return false;
    }
    return true;
}

std::string GetLocalizedText(int language, const std::string& name) {
    LanguageTexts texts;
    // Returns empty when the file cannot be loaded.
    if (!LoadLanguageTexts(language, texts)) return std::string();
    return texts.installPage.Text(name);
}

}  // namespace cvlocal
