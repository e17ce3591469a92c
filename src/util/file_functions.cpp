// File and folder functions of FuntionImpl: search, type and size checks, the
// temp folder and the version note of executables.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <map>
#include <memory>

#include "platform/os/special_folders.h"
#include "platform/os/version_info.h"
#include "util/function_impl.h"
#include "util/logging.h"

namespace FuntionImpl {
namespace {

struct DirCloser {
    void operator()(DIR* d) const { closedir(d); }
};

bool Exists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

std::string SearchFolder(const std::string& folder, const std::string& name) {
    if (Exists(folder + name)) return folder + name;
    std::unique_ptr<DIR, DirCloser> dir(opendir(folder.c_str()));
    if (!dir) return {};
    while (dirent* e = readdir(dir.get())) {
        std::string d = e->d_name;
        if (d == "." || d == "..") continue;
        // Only real folders: a symbolic link to a folder could lead back up
        // the tree and make the search endless.
        struct stat st{};
        if (lstat((folder + d).c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) continue;
        std::string sub = folder + d + "/";
        if (Exists(sub + name)) return sub + name;
        std::string found = SearchFolder(sub, name);
        if (!found.empty()) return found;
    }
    return {};
}

// The four parts of a.b.c.d, each kept to 16 bits like the fixed version.
std::string FormatFileVersion(const std::string& text) {
    int parts[4];
    ParseVersionNumbers(text, parts);
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d.%d.%d.%d", parts[0] & 0xffff, parts[1] & 0xffff, parts[2] & 0xffff,
                  parts[3] & 0xffff);
    return buf;
}

}  // namespace

std::string FindFileInFolder(const std::string& folder, const std::string& name) {
    // The name is a file name; one that walks elsewhere ("../x", "a/b") is not searched.
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
        CV_LOG << " FindFileInFolder refuses the name: " << name;
        return {};
    }
    std::string base = folder;
    if (base.empty() || base.back() != '/') base += '/';
    return SearchFolder(base, name);
}

bool IsDirectory(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string GetTempFolder() { return cvos::TempFolder(); }

uint32_t GetFileSizeOf(const std::string& path) {
    int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    struct stat st{};
    bool ok = fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
    close(fd);
    return ok ? static_cast<uint32_t>(static_cast<uint64_t>(st.st_size) & 0xffffffffu) : 0;
}

std::string GetFileVersionText(const std::string& path) {
    std::map<std::string, std::string> note;
    if (!cvos::ReadVersionNote(path, note)) return {};
    auto it = note.find("FileVersion");
    if (it == note.end()) return {};
    return FormatFileVersion(it->second);
}

std::string GetFileVersionTextW(const std::string& path) { return GetFileVersionText(path); }

FileVersionStrings GetFileVersionStrings(const std::string& path) {
    FileVersionStrings out;
    std::map<std::string, std::string> note;
    if (!cvos::ReadVersionNote(path, note)) return out;
    out.productName = note["ProductName"];
    out.productVersion = note["ProductVersion"];
    out.legalCopyright = note["LegalCopyright"];
    out.fileDescription = note["FileDescription"];
    return out;
}

}  // namespace FuntionImpl
