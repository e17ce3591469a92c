/*
 * Turns product-file XML into key/value pairs. Each child of the root's first child element gives
 * one pair, from its first and second attribute values; a missing attribute gives the empty text.
 */
#include "config/product_file.h"

#include <tinyxml2.h>

ProductFileEntries ReadProductFileText(const std::string& xml) {
    ProductFileEntries result;
    if (xml.empty()) return result;
    tinyxml2::XMLDocument doc;
    if (doc.Parse(xml.data(), xml.size()) != tinyxml2::XML_SUCCESS) return result;
    // XML that parses but has no root, no holder or an empty holder gives NoStructure with no
    // entries.
    result.status = ProductFileStatus::NoStructure;
    const tinyxml2::XMLElement* root = doc.RootElement();
    if (!root) return result;
    const tinyxml2::XMLElement* holder = root->FirstChildElement();
    if (!holder || !holder->FirstChildElement()) return result;
    result.status = ProductFileStatus::Ok;
    for (const tinyxml2::XMLElement* e = holder->FirstChildElement(); e; e = e->NextSiblingElement()) {
        const tinyxml2::XMLAttribute* first = e->FirstAttribute();
        const tinyxml2::XMLAttribute* second = first ? first->Next() : nullptr;
        result.entries.emplace_back(first ? first->Value() : "", second ? second->Value() : "");
    }
    return result;
}
