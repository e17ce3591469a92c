// The reader of the product file format: a layout document whose root's first
// child holds one Label per value. Reading is positional: a Label's first
// attribute value is the key, its second the value.
#pragma once

#include <string>
#include <utility>
#include <vector>

enum class ProductFileStatus { Ok, NotParsed, NoStructure };

struct ProductFileEntries {
    ProductFileStatus status = ProductFileStatus::NotParsed;
    std::vector<std::pair<std::string, std::string>> entries;  // in document order
};

ProductFileEntries ReadProductFileText(const std::string& xml);
