// cv-pack: makes an installer for a product by appending a skin archive to the
// stub executable.
//
//   cv-pack --stub STUB --skin DIR_OR_ZIP --out FILE
//
// STUB is the bare stub or any installer (an archive already appended is
// replaced). A skin folder is zipped with forward-slash entry names; a zip file
// is taken as it is after checking that it opens.
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "platform/os/resource_archive.h"

namespace fs = std::filesystem;

namespace {

int Usage() {
    std::fprintf(stderr, "usage: cv-pack --stub STUB --skin DIR_OR_ZIP --out FILE\n");
    return 2;
}

bool ZipFolder(const fs::path& folder, std::string& zip, std::string& error) {
    std::map<std::string, std::string> files;
    std::error_code ec;
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec)) {
        if (!it->is_regular_file()) continue;
        std::string content;
        if (!cvos::ReadWholeFile(it->path().string(), content)) {
            error = "cannot read " + it->path().string();
            return false;
        }
        files[fs::relative(it->path(), folder).generic_string()] = std::move(content);
    }
    if (ec) {
        error = "cannot list " + folder.string() + ": " + ec.message();
        return false;
    }
    if (files.empty()) {
        error = "the skin folder " + folder.string() + " is empty";
        return false;
    }
    auto built = cvos::BuildZip(files);
    if (!built) {
        error = "cannot build the skin archive";
        return false;
    }
    zip = std::move(*built);
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    std::string stub, skin, out;
    for (int i = 1; i < argc; ++i) {
        std::string a = argv[i];
        if (i + 1 >= argc) return Usage();
        if (a == "--stub") stub = argv[++i];
        else if (a == "--skin") skin = argv[++i];
        else if (a == "--out") out = argv[++i];
        else return Usage();
    }
    if (stub.empty() || skin.empty() || out.empty()) return Usage();

    std::string stubBytes;
    if (!cvos::ReadWholeFile(stub, stubBytes) || stubBytes.empty()) {
        std::fprintf(stderr, "cv-pack: cannot read the stub %s\n", stub.c_str());
        return 1;
    }
    std::string zip, error;
    if (fs::is_directory(skin)) {
        if (!ZipFolder(skin, zip, error)) {
            std::fprintf(stderr, "cv-pack: %s\n", error.c_str());
            return 1;
        }
    } else if (!cvos::ReadWholeFile(skin, zip) || !cvos::ZipArchive::Open(zip)) {
        std::fprintf(stderr, "cv-pack: %s is neither a folder nor a readable zip archive\n", skin.c_str());
        return 1;
    }
    if (!cvos::ZipArchive::Open(zip)) {
        std::fprintf(stderr, "cv-pack: the skin archive does not open\n");
        return 1;
    }
    // Write beside the target and rename, so a failed write never leaves half an installer.
    std::string tmp = out + ".cv-pack.tmp";
    if (!cvos::WriteWholeFile(tmp, cvos::AppendArchive(stubBytes, zip))) {
        std::fprintf(stderr, "cv-pack: cannot write %s\n", tmp.c_str());
        std::remove(tmp.c_str());
        return 1;
    }
    chmod(tmp.c_str(), 0755);
    if (std::rename(tmp.c_str(), out.c_str()) != 0) {
        std::fprintf(stderr, "cv-pack: cannot move the installer to %s\n", out.c_str());
        std::remove(tmp.c_str());
        return 1;
    }
    return 0;
}
