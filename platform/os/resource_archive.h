// The skin archive carried by the executable: a zip appended to the file,
// followed by a trailer (magic, offset, length). Stands in for the "ZIPRES"
// resource; the archive is read into memory and opened with libzip.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace cvos {

inline constexpr char kArchiveMagic[8] = {'C', 'V', 'S', 'K', 'I', 'N', '0', '1'};
inline constexpr size_t kArchiveTrailerSize = 24;  // magic, offset (u64 LE), length (u64 LE)

// The archive appended to the file's bytes, or nothing when the trailer is
// missing or points outside the file.
std::optional<std::string> ExtractAppendedArchive(const std::string& fileBytes);
// The file's bytes without an appended archive (unchanged when it has none).
std::string StripAppendedArchive(const std::string& fileBytes);
// stub (its own archive removed) + archive + trailer.
std::string AppendArchive(const std::string& stubBytes, const std::string& archive);

bool ReadWholeFile(const std::string& path, std::string& out);
bool WriteWholeFile(const std::string& path, const std::string& data);

// A zip archive held in memory. Entry names use "/"; lookups accept "\\" too.
class ZipArchive {
public:
    // Nothing when the bytes are not a readable zip.
    static std::unique_ptr<ZipArchive> Open(std::string bytes);
    ~ZipArchive();

    bool Read(const std::string& name, std::string& out) const;
    bool Contains(const std::string& name) const;
    std::vector<std::string> Names() const;

private:
    ZipArchive() = default;
    std::string bytes_;
    std::map<std::string, std::string> entries_;  // name -> content, read at open
};

// Builds a zip in memory from name -> content pairs (for cv-pack and tests).
std::optional<std::string> BuildZip(const std::map<std::string, std::string>& files);

std::string NormalizeEntryName(std::string name);

}  // namespace cvos
