/*
 * Checks the ELF magic, the host byte order and the 32- or 64-bit class. Then reads every section
 * header and uses the section-name table to find ".note.cv_version". The first "CV" note of the
 * version type there is parsed into key/value pairs. Every read goes through ReadAt, which is
 * bounded by the size taken once from fstat.
 */
#include "version_info.h"

#include <elf.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <vector>

#include "version_note.h"

namespace cvos {
namespace {

class Fd {
public:
    explicit Fd(int fd) : fd_(fd) {}
    ~Fd() { if (fd_ >= 0) close(fd_); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

bool ReadAt(int fd, uint64_t offset, void* buf, size_t len, uint64_t fileSize) {
    // Written as len > fileSize - offset so that offset + len cannot wrap; with fileSize 100,
    // offset 90 and len 20, the check 20 > 10 fails.
    if (offset > fileSize || len > fileSize - offset) return false;
    auto* p = static_cast<char*>(buf);
    while (len > 0) {
        ssize_t n = pread(fd, p, len, static_cast<off_t>(offset));
        // End of file or an error fails the read, while short reads are looped.
        if (n <= 0) return false;
        p += n;
        offset += static_cast<uint64_t>(n);
        len -= static_cast<size_t>(n);
    }
    return true;
}

struct Section {
    uint32_t name = 0;
    uint64_t offset = 0;
    uint64_t size = 0;
};

// The section headers of a 32- or 64-bit ELF file in the host's byte order.
template <typename Ehdr, typename Shdr>
bool ReadSections(int fd, uint64_t fileSize, std::vector<Section>& sections, uint16_t& shstrndx) {
    Ehdr eh{};
    if (!ReadAt(fd, 0, &eh, sizeof eh, fileSize)) return false;
    // An entry size unequal to the struct would misread the headers, so the file is refused.
    if (eh.e_shentsize != sizeof(Shdr) || eh.e_shnum == 0 || eh.e_shoff == 0) return false;
    shstrndx = eh.e_shstrndx;
    for (uint16_t i = 0; i < eh.e_shnum; ++i) {
        Shdr sh{};
        if (!ReadAt(fd, eh.e_shoff + static_cast<uint64_t>(i) * sizeof(Shdr), &sh, sizeof sh, fileSize)) return false;
        sections.push_back({sh.sh_name, sh.sh_offset, sh.sh_size});
    }
    // ReadVersionNote indexes sections with shstrndx unchecked, so it must be in range here.
    return shstrndx < sections.size();
}

// Rounds up to a multiple of 4 (3 gives 4, 8 stays 8); near UINT32_MAX it wraps, which ParseNotes
// checks for.
uint32_t Align4(uint32_t v) { return (v + 3u) & ~3u; }

// Walks the notes of the section and parses the first one of ours.
bool ParseNotes(const std::string& data, std::map<std::string, std::string>& out) {
    size_t pos = 0;
    while (pos + 12 <= data.size()) {
        uint32_t namesz, descsz, type;
        std::memcpy(&namesz, data.data() + pos, 4);
        std::memcpy(&descsz, data.data() + pos + 4, 4);
        std::memcpy(&type, data.data() + pos + 8, 4);
        size_t nameAt = pos + 12;
        size_t descAt = nameAt + Align4(namesz);
        // A name or desc running past the section fails the whole parse, even if a later note
        // would match.
        if (Align4(namesz) < namesz || descAt > data.size() || descsz > data.size() - descAt) return false;
        if (type == CV_VERSION_NOTE_TYPE && namesz == 3 && std::memcmp(data.data() + nameAt, "CV\0", 3) == 0) {
            std::string desc = data.substr(descAt, descsz);
            size_t start = 0;
            while (start < desc.size()) {
                size_t end = desc.find('\0', start);
                if (end == std::string::npos) end = desc.size();
                std::string pair = desc.substr(start, end - start);
                auto eq = pair.find('=');
                // Pairs without '=' or with an empty key are dropped, and a repeated key keeps its
                // last value.
                if (eq != std::string::npos && eq > 0) out[pair.substr(0, eq)] = pair.substr(eq + 1);
                start = end + 1;
            }
            return true;
        }
        // With namesz 3 and descsz 10, the desc starts at pos+16 and the next note at pos+28.
        pos = descAt + Align4(descsz);
    }
    return false;
}

}  // namespace

bool ReadVersionNote(const std::string& path, std::map<std::string, std::string>& out) {
    // Every false path leaves out empty.
    out.clear();
    Fd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
    if (fd.get() < 0) return false;
    struct stat st{};
    if (fstat(fd.get(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
    uint64_t fileSize = static_cast<uint64_t>(st.st_size);
    unsigned char ident[EI_NIDENT];
    if (!ReadAt(fd.get(), 0, ident, sizeof ident, fileSize)) return false;
    if (std::memcmp(ident, ELFMAG, SELFMAG) != 0) return false;
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    if (ident[EI_DATA] != ELFDATA2LSB) return false;
#else
    if (ident[EI_DATA] != ELFDATA2MSB) return false;
#endif
    std::vector<Section> sections;
    uint16_t shstrndx = 0;
    bool ok = ident[EI_CLASS] == ELFCLASS64 ? ReadSections<Elf64_Ehdr, Elf64_Shdr>(fd.get(), fileSize, sections, shstrndx)
            : ident[EI_CLASS] == ELFCLASS32 ? ReadSections<Elf32_Ehdr, Elf32_Shdr>(fd.get(), fileSize, sections, shstrndx)
                                            : false;
    if (!ok) return false;
    const Section& names = sections[shstrndx];
    static const char kName[] = ".note.cv_version";
    for (const Section& s : sections) {
        char name[sizeof kName] = {};
        // Leaves room for the whole wanted name plus its terminator inside the name table.
        if (s.name >= names.size || names.size - s.name < sizeof kName) continue;
        if (!ReadAt(fd.get(), names.offset + s.name, name, sizeof name, fileSize)) continue;
        // The terminator is compared as well, so ".note.cv_version2" does not match.
        if (std::memcmp(name, kName, sizeof kName) != 0) continue;
        // A matching section that is too large fails at once; later sections are not tried.
        if (s.size > kMaxVersionNoteBytes) return false;  // does not fit the query buffer
        std::string data(static_cast<size_t>(s.size), '\0');
        if (!ReadAt(fd.get(), s.offset, data.data(), data.size(), fileSize)) return false;
        return ParseNotes(data, out);
    }
    return false;
}

}  // namespace cvos
