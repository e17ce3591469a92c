/*
 * Looks up a key and returns an empty string when it is absent.
 */
#include "config/service_settings.h"

std::string ServiceSettings::Get(const std::string& key) const {
    auto it = values_.find(key);
    return it == values_.end() ? std::string() : it->second;
}
