// Reads the version note of an executable (see version_note.h): the stand-in
// for GetFileVersionInfoW. Files without the note have no version.
#pragma once

#include <cstddef>
#include <map>
#include <string>

namespace cvos {

// The largest note accepted, like the 16 KB buffer of the version query.
inline constexpr size_t kMaxVersionNoteBytes = 16384;

// The key/value pairs of the file's version note. False when the file cannot
// be read, is not an ELF file, has no note, or the note is larger than
// kMaxVersionNoteBytes.
bool ReadVersionNote(const std::string& path, std::map<std::string, std::string>& out);

}  // namespace cvos
