// A private world for one test: HOME and TMPDIR point into a fresh temporary
// folder and the XDG folder variables are unset, so that every per-user
// folder of the installer lands there. The environment is restored afterwards.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace cvtest {

class PrivateHome {
public:
    PrivateHome();
    ~PrivateHome();
    PrivateHome(const PrivateHome&) = delete;
    PrivateHome& operator=(const PrivateHome&) = delete;

    const std::string& Home() const { return home_; }
    const std::string& Temp() const { return temp_; }  // no trailing slash

private:
    void Save(const char* name);
    std::string home_, temp_;
    std::map<std::string, std::optional<std::string>> saved_;
};

std::string MakeTempFolder(const std::string& tag);
std::string ReadFile(const std::string& path);
std::string SourceFile(const std::string& relative);  // under the source tree

}  // namespace cvtest
