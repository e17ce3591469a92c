/*
 * Checks reading of the version note embedded in ELF executables. The cases are the stamp that
 * CV_VERSION_NOTE puts into the test helper, a note added by hand with objcopy, and files that
 * have no note, carry an appended archive or have note sizes that do not fit. Note builds the raw
 * note bytes, and WithAddedNote stamps a copy of this test binary with them, so these tests need
 * objcopy on the PATH.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "child_process.h"
#include "platform/os/resource_archive.h"
#include "platform/os/version_info.h"
#include "platform/os/version_note.h"

namespace {

// Lays out one ELF note record in host byte order: name size 3, descriptor size, the note type,
// the name CV padded with zeros to four bytes, then the descriptor padded to a multiple of four.
// For a 39-byte descriptor that is 12 + 4 + 39 = 55 bytes, padded to 56.
std::string Note(const std::string& desc) {
    std::string n;
    auto put32 = [&](uint32_t v) { n.append(reinterpret_cast<const char*>(&v), 4); };
    put32(3);
    put32(static_cast<uint32_t>(desc.size()));
    put32(CV_VERSION_NOTE_TYPE);
    n.append("CV\0\0", 4);
    n += desc;
    while (n.size() % 4) n.push_back('\0');
    return n;
}

// A copy of an executable without a note, with a note section added by objcopy.
std::string WithAddedNote(const std::string& dir, const std::string& noteBytes) {
    std::string exe = dir + "/plain";
    std::string note = dir + "/note.bin";
    std::string out = dir + "/stamped";
    // This test binary carries no note of its own, so the only note in the output is the one added
    // here.
    std::filesystem::copy_file("/proc/self/exe", exe);
    EXPECT_TRUE(cvos::WriteWholeFile(note, noteBytes));
    std::string cmd = "objcopy --add-section .note.cv_version=" + note + " " + exe + " " + out;
    // A failed objcopy fails the test here, but the function still returns the output path.
    EXPECT_EQ(std::system(cmd.c_str()), 0) << cmd;
    return out;
}

TEST(VersionNote, StampedExecutableReadsBack) {
    std::map<std::string, std::string> note;
    // The helper was stamped at build time with the five values checked below.
    ASSERT_TRUE(cvos::ReadVersionNote(CV_OS_TEST_HELPER, note));
    EXPECT_EQ(note["FileVersion"], "2.3.4.5");
    EXPECT_EQ(note["ProductName"], "Helper Product");
    EXPECT_EQ(note["ProductVersion"], "2.3");
    EXPECT_EQ(note["FileDescription"], "Platform test helper");
    EXPECT_EQ(note["LegalCopyright"], "Copyright Corvane");
}

TEST(VersionNote, AnArchiveAppendedToTheExecutableDoesNotHideTheNote) {
    std::string dir = cvtest::MakeTempFolder("note");
    std::string bytes;
    ASSERT_TRUE(cvos::ReadWholeFile(CV_OS_TEST_HELPER, bytes));
    // AppendArchive adds 5000 bytes of data after the executable; the note must still be found in
    // the ELF part.
    ASSERT_TRUE(cvos::WriteWholeFile(dir + "/packed", cvos::AppendArchive(bytes, std::string(5000, 'z'))));
    std::map<std::string, std::string> note;
    ASSERT_TRUE(cvos::ReadVersionNote(dir + "/packed", note));
    EXPECT_EQ(note["FileVersion"], "2.3.4.5");
}

TEST(VersionNote, FilesWithoutANoteHaveNoVersion) {
    std::string dir = cvtest::MakeTempFolder("note");
    std::string helper;
    ASSERT_TRUE(cvos::ReadWholeFile(CV_OS_TEST_HELPER, helper));
    ASSERT_TRUE(cvos::WriteWholeFile(dir + "/text", "FileVersion=1.2.3.4\n"));
    ASSERT_TRUE(cvos::WriteWholeFile(dir + "/cut", helper.substr(0, 200)));
    ASSERT_TRUE(cvos::WriteWholeFile(dir + "/empty", ""));
    // Covers this binary, which has no note, a text file that only looks like a note, an
    // executable cut to 200 bytes, an empty file, a missing path and a directory.
    const std::string paths[] = {"/proc/self/exe", dir + "/text", dir + "/cut", dir + "/empty", dir + "/missing", dir};
    for (const auto& p : paths) {
        std::map<std::string, std::string> note;
        EXPECT_FALSE(cvos::ReadVersionNote(p, note)) << p;
        // A failed read must leave the map empty.
        EXPECT_TRUE(note.empty()) << p;
    }
}

TEST(VersionNote, NoteWrittenByAnotherToolIsRead) {
    std::string dir = cvtest::MakeTempFolder("note");
    // The length is given explicitly so that the zero bytes separating the pairs are kept.
    std::string desc("FileVersion=7.0.1.12\0ProductName=Other\0", 39);
    std::string stamped = WithAddedNote(dir, Note(desc));
    std::map<std::string, std::string> note;
    ASSERT_TRUE(cvos::ReadVersionNote(stamped, note));
    EXPECT_EQ(note["FileVersion"], "7.0.1.12");
    EXPECT_EQ(note["ProductName"], "Other");
    EXPECT_EQ(note.count("LegalCopyright"), 0u);
}

TEST(VersionNote, NoteLargerThanTheQueryBufferGivesNoVersion) {
    std::string dir = cvtest::MakeTempFolder("note");
    // Adds about 17000 bytes of comment so that the descriptor exceeds the buffer the reader
    // queries with.
    std::string desc = std::string("FileVersion=1.0.0.1\0", 20) + "Comment=" + std::string(17000, 'x') + '\0';
    std::string stamped = WithAddedNote(dir, Note(desc));
    std::map<std::string, std::string> note;
    EXPECT_FALSE(cvos::ReadVersionNote(stamped, note));
}

TEST(VersionNote, DamagedNoteSizesAreRejected) {
    std::string dir = cvtest::MakeTempFolder("note");
    std::string bad = Note(std::string("FileVersion=1.0.0.1\0", 20));
    uint32_t huge = 0x7ffffff0;
    // Offset 4 is the descriptor size field of the note header.
    std::memcpy(bad.data() + 4, &huge, 4);  // descsz far beyond the section
    std::string stamped = WithAddedNote(dir, bad);
    std::map<std::string, std::string> note;
    EXPECT_FALSE(cvos::ReadVersionNote(stamped, note));
}

}  // namespace
