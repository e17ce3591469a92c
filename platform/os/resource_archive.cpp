/*
 * Packs and unpacks a zip appended to a file's bytes, and reads or builds zips entirely in memory
 * with libzip. FindTrailer checks the 24-byte trailer at the very end and requires the archive to
 * end exactly where the trailer starts. ExtractAppendedArchive, StripAppendedArchive and
 * AppendArchive all rely on it, so appending to a file that already carries an archive replaces
 * that archive instead of stacking a second one. ZipArchive::Open decompresses every file entry
 * into a map and then drops the raw bytes, so lookups never touch libzip. Names pass through
 * NormalizeEntryName both when stored and when looked up.
 */
#include "resource_archive.h"

#include <zip.h>

#include <cstring>
#include <fstream>
#include <sstream>

namespace cvos {
namespace {

// Byte 7 is shifted in first, so byte 0 lands in the low bits: bytes 10 00 00 00 00 00 00 00 give
// 16.
uint64_t ReadLe64(const char* p) {
    uint64_t v = 0;
    for (int i = 7; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p[i]);
    return v;
}

void WriteLe64(std::string& out, uint64_t v) {
    for (int i = 0; i < 8; ++i) out.push_back(static_cast<char>((v >> (8 * i)) & 0xff));
}

struct TrailerInfo {
    uint64_t offset;
    uint64_t length;
};

// body is the byte count before the trailer. The checks run in this order so that neither the
// subtraction nor offset + length can overflow. Example: in a 1000-byte file body is 976, so
// offset 900 with length 76 passes, while length 75 fails because the archive must end right at
// the trailer.
std::optional<TrailerInfo> FindTrailer(const std::string& bytes) {
    if (bytes.size() < kArchiveTrailerSize) return std::nullopt;
    const char* t = bytes.data() + bytes.size() - kArchiveTrailerSize;
    if (std::memcmp(t, kArchiveMagic, sizeof kArchiveMagic) != 0) return std::nullopt;
    TrailerInfo info{ReadLe64(t + 8), ReadLe64(t + 16)};
    uint64_t body = bytes.size() - kArchiveTrailerSize;
    if (info.offset > body || info.length > body - info.offset || info.offset + info.length != body)
        return std::nullopt;
    return info;
}

}  // namespace

// "\\skin\\a.png" and "/skin/a.png" both become "skin/a.png"; a name made only of slashes becomes
// empty.
std::string NormalizeEntryName(std::string name) {
    for (char& c : name)
        if (c == '\\') c = '/';
    while (!name.empty() && name.front() == '/') name.erase(0, 1);
    return name;
}

std::optional<std::string> ExtractAppendedArchive(const std::string& fileBytes) {
    auto info = FindTrailer(fileBytes);
    if (!info) return std::nullopt;
    return fileBytes.substr(info->offset, info->length);
}

std::string StripAppendedArchive(const std::string& fileBytes) {
    auto info = FindTrailer(fileBytes);
    if (!info) return fileBytes;
    return fileBytes.substr(0, info->offset);
}

// Example: a 100-byte stub and a 50-byte archive give offset 100 and a 174-byte result, and
// FindTrailer on that result yields offset 100 and length 50.
std::string AppendArchive(const std::string& stubBytes, const std::string& archive) {
    std::string out = StripAppendedArchive(stubBytes);
    uint64_t offset = out.size();
    out += archive;
    out.append(kArchiveMagic, sizeof kArchiveMagic);
    WriteLe64(out, offset);
    WriteLe64(out, archive.size());
    return out;
}

// An empty file succeeds with an empty out; only a failed open or a stream error while reading
// returns false.
bool ReadWholeFile(const std::string& path, std::string& out) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    std::ostringstream ss;
    ss << in.rdbuf();
    out = ss.str();
    return !in.bad();
}

bool WriteWholeFile(const std::string& path, const std::string& data) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) return false;
    out.write(data.data(), static_cast<std::streamsize>(data.size()));
    return static_cast<bool>(out);
}

std::unique_ptr<ZipArchive> ZipArchive::Open(std::string bytes) {
    // libzip opens zero bytes as an empty archive; an empty file is no zip.
    if (bytes.empty()) return nullptr;
    // bytes_ must hold the buffer for as long as libzip reads it, because the source below does
    // not own or copy it.
    std::unique_ptr<ZipArchive> archive(new ZipArchive());
    archive->bytes_ = std::move(bytes);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* src = zip_source_buffer_create(archive->bytes_.data(), archive->bytes_.size(), 0, &error);
    if (!src) {
        zip_error_fini(&error);
        return nullptr;
    }
    zip_t* za = zip_open_from_source(src, ZIP_RDONLY, &error);
    zip_error_fini(&error);
    if (!za) {
        // Until zip_open_from_source succeeds the source is still ours to free; after that, za
        // owns it.
        zip_source_free(src);
        return nullptr;
    }
    bool ok = true;
    zip_int64_t n = zip_get_num_entries(za, 0);
    for (zip_int64_t i = 0; i < n && ok; ++i) {
        zip_stat_t st;
        // Entries whose stat fails are skipped rather than failing the open.
        if (zip_stat_index(za, static_cast<zip_uint64_t>(i), 0, &st) != 0) continue;
        std::string name = NormalizeEntryName(st.name);
        // Directory entries, which end in '/', and names that normalize to nothing are not stored.
        if (name.empty() || name.back() == '/') continue;
        zip_file_t* f = zip_fopen_index(za, static_cast<zip_uint64_t>(i), 0);
        // An entry that cannot be opened or read in full fails the whole Open. When two names
        // normalize to the same key, the later entry replaces the earlier one.
        if (!f) { ok = false; break; }
        std::string content;
        char buf[65536];
        zip_int64_t r;
        while ((r = zip_fread(f, buf, sizeof buf)) > 0) content.append(buf, static_cast<size_t>(r));
        if (r < 0) ok = false;
        zip_fclose(f);
        archive->entries_[name] = std::move(content);
    }
    zip_discard(za);  // also frees the source
    if (!ok) return nullptr;
    // All content now lives in entries_, so the compressed buffer is released.
    archive->bytes_.clear();
    archive->bytes_.shrink_to_fit();
    return archive;
}

ZipArchive::~ZipArchive() = default;

bool ZipArchive::Read(const std::string& name, std::string& out) const {
    auto it = entries_.find(NormalizeEntryName(name));
    if (it == entries_.end()) return false;
    out = it->second;
    return true;
}

bool ZipArchive::Contains(const std::string& name) const {
    return entries_.count(NormalizeEntryName(name)) != 0;
}

// std::map yields the names in sorted order.
std::vector<std::string> ZipArchive::Names() const {
    std::vector<std::string> names;
    for (const auto& [name, _] : entries_) names.push_back(name);
    return names;
}

std::optional<std::string> BuildZip(const std::map<std::string, std::string>& files) {
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t* out = zip_source_buffer_create(nullptr, 0, 0, &error);
    if (!out) { zip_error_fini(&error); return std::nullopt; }
    // zip_close releases the source it was opened with. This extra reference keeps out alive so
    // the finished archive can be read back from it.
    zip_source_keep(out);
    zip_t* za = zip_open_from_source(out, ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    // Two frees undo both the creation and the extra reference.
    if (!za) { zip_source_free(out); zip_source_free(out); return std::nullopt; }
    // libzip reads the buffers at close time, so keep them alive until then.
    std::vector<std::string> keep;
    // The reservation means push_back never reallocates, so the data pointers handed to libzip
    // stay valid until zip_close reads them.
    keep.reserve(files.size());
    for (const auto& [name, content] : files) {
        keep.push_back(content);
        zip_source_t* s = zip_source_buffer(za, keep.back().data(), keep.back().size(), 0);
        // ZIP_FL_OVERWRITE lets a later name that normalizes to the same entry replace the earlier
        // one instead of failing.
        if (!s || zip_file_add(za, NormalizeEntryName(name).c_str(), s, ZIP_FL_OVERWRITE | ZIP_FL_ENC_UTF_8) < 0) {
            if (s) zip_source_free(s);
            zip_discard(za);
            zip_source_free(out);
            return std::nullopt;
        }
    }
    // zip_close compresses the entries and writes the archive into out.
    if (zip_close(za) != 0) { zip_discard(za); zip_source_free(out); return std::nullopt; }
    std::string result;
    if (zip_source_open(out) == 0) {
        char buf[65536];
        zip_int64_t r;
        while ((r = zip_source_read(out, buf, sizeof buf)) > 0) result.append(buf, static_cast<size_t>(r));
        zip_source_close(out);
    }
    zip_source_free(out);
    // A source that cannot be reopened or reads back nothing is reported as failure.
    if (result.empty()) return std::nullopt;
    return result;
}

}  // namespace cvos
