/*
 * Holds one process-wide skin archive behind a mutex. The two loaders read a whole file, prefer an
 * archive appended to it, open it and pass it to SetSkinArchive, which replaces any earlier
 * archive. The readers take the same lock to look up entries.
 */
#include "skin_resource.h"

#include <mutex>

#include "special_folders.h"

namespace cvos {
namespace {
std::mutex g_lock;  // guards g_skin
std::unique_ptr<ZipArchive> g_skin;
}  // namespace

bool LoadSkinFromFile(const std::string& path) {
    std::string bytes;
    if (!ReadWholeFile(path, bytes)) return false;
    // A file with no appended archive is given to ZipArchive::Open whole.
    auto appended = ExtractAppendedArchive(bytes);
    auto archive = ZipArchive::Open(appended ? std::move(*appended) : std::move(bytes));
    if (!archive) return false;
    SetSkinArchive(std::move(archive));
    return true;
}

bool LoadSkinFromExecutable() {
    std::string bytes;
    if (!ReadWholeFile(ExecutablePath(), bytes)) return false;
    auto appended = ExtractAppendedArchive(bytes);
    // Unlike LoadSkinFromFile, the executable itself is never opened as an archive: without an
    // appended one, SetSkinArchive is not called and the current skin is kept.
    if (!appended) return false;
    auto archive = ZipArchive::Open(std::move(*appended));
    if (!archive) return false;
    SetSkinArchive(std::move(archive));
    return true;
}

void SetSkinArchive(std::unique_ptr<ZipArchive> archive) {
    std::lock_guard<std::mutex> guard(g_lock);
    g_skin = std::move(archive);
}

bool ReadSkinFile(const std::string& name, std::string& out) {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_skin && g_skin->Read(name, out);
}

bool HasSkin() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_skin != nullptr;
}

const ZipArchive* GetSkinArchive() {
    std::lock_guard<std::mutex> guard(g_lock);
    return g_skin.get();
}

}  // namespace cvos
