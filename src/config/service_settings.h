// Deployment settings of configure/services.xml: the endpoints and keys that
// the installer talks to. Each URL value holds scheme, host, optional port and
// path prefix, without a trailing slash.
#pragma once

#include <map>
#include <string>

class ServiceSettings {
public:
    // The value of a key, or "" when the file did not give it.
    std::string Get(const std::string& key) const;
    bool Has(const std::string& key) const { return values_.count(key) != 0; }
    void Set(const std::string& key, const std::string& value) { values_[key] = value; }
    const std::map<std::string, std::string>& All() const { return values_; }

private:
    std::map<std::string, std::string> values_;
};
