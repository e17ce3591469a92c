/*
 * Derives the user's folders from environment variables, with fixed fallbacks below the home
 * folder, and reads the executable's path from /proc. It also creates directory chains. Nothing is
 * cached, so each call sees the current environment.
 */
#include "special_folders.h"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace cvos {
namespace {

// An empty variable counts as unset, so XDG_DATA_HOME="" gives ~/.local/share.
std::string EnvOr(const char* name, const std::string& fallback) {
    const char* v = std::getenv(name);
    return (v && *v) ? std::string(v) : fallback;
}

bool IsDir(const std::string& p) {
    struct stat st{};
    return stat(p.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::string HomeFolder() {
    const char* h = std::getenv("HOME");
    if (h && *h) return h;
    if (passwd* pw = getpwuid(getuid()); pw && pw->pw_dir) return pw->pw_dir;
    return "/tmp";
}

std::string LocalAppDataFolder() { return EnvOr("XDG_DATA_HOME", HomeFolder() + "/.local/share"); }
std::string DesktopFolder() { return EnvOr("XDG_DESKTOP_DIR", HomeFolder() + "/Desktop"); }
std::string ConfigFolder() { return EnvOr("XDG_CONFIG_HOME", HomeFolder() + "/.config"); }

std::string TempFolder() {
    std::string t = EnvOr("TMPDIR", "/tmp");
    // EnvOr never returns "" here, so back() is defined; "/tmp" becomes "/tmp/", while "/var/tmp/"
    // stays as it is.
    if (t.back() != '/') t += '/';
    return t;
}

std::string ProgramFilesFolder() { return IsRoot() ? std::string("/opt") : HomeFolder() + "/.local/opt"; }

std::string RuntimeFolder() {
    std::string r = EnvOr("XDG_RUNTIME_DIR", "");
    // A set variable that names no directory falls through to the temp folder.
    if (!r.empty() && IsDir(r)) return r;
    std::string t = TempFolder();
    // Drops the slash that TempFolder added, giving e.g. "/tmp".
    t.pop_back();
    return t;
}

std::string ExecutablePath() {
    std::vector<char> buf(4096);
    // readlink writes no terminator, so the string is built from the returned length n; a failed
    // read gives "".
    ssize_t n = readlink("/proc/self/exe", buf.data(), buf.size() - 1);
    if (n <= 0) return {};
    return std::string(buf.data(), static_cast<size_t>(n));
}

std::string ExecutableFolder() {
    std::string p = ExecutablePath();
    auto slash = p.rfind('/');
    // slash + 1 keeps the slash: "/opt/app/bin" gives "/opt/app/".
    return slash == std::string::npos ? std::string() : p.substr(0, slash + 1);
}

bool CreateDirectories(const std::string& path) {
    if (path.empty()) return false;
    std::string cur;
    size_t i = 0;
    // Visits each prefix that ends before a '/', then the whole path: "/a/b" gives "", "/a" and
    // "/a/b", and the empty prefix from the leading slash is skipped.
    while (i <= path.size()) {
        size_t next = path.find('/', i);
        if (next == std::string::npos) next = path.size();
        cur = path.substr(0, next);
        if (!cur.empty() && !IsDir(cur)) {
            // EEXIST is let through; the final IsDir decides the result when something other than
            // a directory holds the name.
            if (mkdir(cur.c_str(), 0755) != 0 && errno != EEXIST) return false;
        }
        i = next + 1;
    }
    return IsDir(path);
}

bool IsRoot() { return geteuid() == 0; }

}  // namespace cvos
