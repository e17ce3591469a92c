// Packs installers with a skin of the test's own and runs them as real
// processes with a private HOME.
#pragma once

#include <map>
#include <string>
#include <vector>

namespace cvtest {

// The product file text for the given key/value pairs (Label name/text).
std::string ProductFileXml(const std::vector<std::pair<std::string, std::string>>& values);

struct InstallerRun {
    int exitCode = -1;       // -1: killed or not started
    std::string logText;     // the run's log file(s), concatenated
    std::string stderrText;
};

class InstallerFixture {
public:
    InstallerFixture();
    ~InstallerFixture();

    // Writes a skin folder with the given files (name -> content) and packs an
    // installer from it; returns the installer's path.
    std::string Pack(const std::map<std::string, std::string>& skinFiles, const std::string& name = "installer");
    // Runs an executable with the private HOME; waits at most timeoutMs.
    InstallerRun Run(const std::string& exe, const std::vector<std::string>& args, int timeoutMs = 60000);

    const std::string& Home() const { return home_; }
    const std::string& Dir() const { return dir_; }

private:
    std::string dir_;
    std::string home_;
};

}  // namespace cvtest
