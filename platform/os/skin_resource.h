// The process's skin archive, opened once at start-up from the executable and
// read by the configuration record and the UI kit.
#pragma once

#include <memory>
#include <string>

#include "resource_archive.h"

namespace cvos {

// Opens the archive appended to the running executable. False when it is
// missing or unreadable (the skin then stays unset).
bool LoadSkinFromExecutable();
// Opens the archive appended to (or held in) the given file.
bool LoadSkinFromFile(const std::string& path);
void SetSkinArchive(std::unique_ptr<ZipArchive> archive);
// Reads one entry ("configure\\configure.xml" or "configure/configure.xml").
bool ReadSkinFile(const std::string& name, std::string& out);
bool HasSkin();
const ZipArchive* GetSkinArchive();

}  // namespace cvos
