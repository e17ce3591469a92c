/*
 * Helpers shared by the config tests: MakeTempFolder makes a unique folder under TMPDIR or /tmp,
 * ReadFile returns a whole file's bytes, SourceFile resolves a path in the source tree, and
 * PrivateHome saves five environment variables, points HOME and TMPDIR into a fresh folder and
 * puts everything back in its destructor.
 */
#include "private_home.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace cvtest {

std::string MakeTempFolder(const std::string& tag) {
    const char* base = std::getenv("TMPDIR");
    // For tag "ini" the pattern is "/tmp/cv-ini-XXXXXX"; mkdtemp replaces the Xs in the buffer,
    // and an empty string is returned on failure.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/cv-" + tag + "-XXXXXX";
    std::vector<char> buf(pattern.begin(), pattern.end());
    buf.push_back('\0');
    return mkdtemp(buf.data()) ? std::string(buf.data()) : std::string();
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

std::string SourceFile(const std::string& relative) {
    const char* root = std::getenv("CV_SOURCE_DIR");
    // The environment variable, when set and non-empty, takes precedence over the compile-time
    // CV_SOURCE_DIR.
    return std::string(root && *root ? root : CV_SOURCE_DIR) + "/" + relative;
}

void PrivateHome::Save(const char* name) {
    const char* v = std::getenv(name);
    saved_[name] = v ? std::optional<std::string>(v) : std::nullopt;
}

PrivateHome::PrivateHome() {
    // Saved before any change; MakeTempFolder below still uses the caller's TMPDIR.
    for (const char* n : {"HOME", "TMPDIR", "XDG_DATA_HOME", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME"}) Save(n);
    std::string root = MakeTempFolder("home");
    home_ = root + "/home";
    temp_ = root + "/tmp";
    std::filesystem::create_directories(home_);
    std::filesystem::create_directories(temp_);
    setenv("HOME", home_.c_str(), 1);
    setenv("TMPDIR", temp_.c_str(), 1);
    for (const char* n : {"XDG_DATA_HOME", "XDG_DESKTOP_DIR", "XDG_CONFIG_HOME"}) unsetenv(n);
}

PrivateHome::~PrivateHome() {
    for (const auto& [name, value] : saved_) {
        // Variables that were unset before the test are unset again.
        if (value) setenv(name.c_str(), value->c_str(), 1);
        else unsetenv(name.c_str());
    }
}

}  // namespace cvtest
