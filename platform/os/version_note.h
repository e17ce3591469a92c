// The version note: our stand-in for a version resource. An executable carries
// its version as an ELF note in the section ".note.cv_version":
//   namesz 3, descsz n, type 0x43560001, name "CV\0" (padded to 4),
//   desc = "Key=Value\0" pairs, e.g. "FileVersion=1.0.0.1\0ProductName=...\0".
// Keys: FileVersion (a.b.c.d), ProductName, ProductVersion, FileDescription,
// LegalCopyright. ReadVersionNote (version_info.h) reads it back from a file.
//
// Stamp an executable by writing, in one source file of the executable itself
// (not of a static library, whose unreferenced objects the linker drops):
//   CV_VERSION_NOTE("1.0.0.1", "Lumora Pixelle", "1.0.0.1", "Installer", "(c) Corvane");
// The arguments are string literals without quotes or backslashes in them.
#pragma once

#define CV_VERSION_NOTE_TYPE 0x43560001

#define CV_VERSION_NOTE(fileVersion, productName, productVersion, description, copyright) \
    __asm__(".pushsection .note.cv_version,\"a\",@note\n"                                \
            ".balign 4\n"                                                                \
            ".long 2f - 1f\n"                                                            \
            ".long 4f - 3f\n"                                                            \
            ".long 0x43560001\n"                                                         \
            "1: .asciz \"CV\"\n"                                                         \
            "2: .balign 4\n"                                                             \
            "3: .ascii \"FileVersion=" fileVersion "\\0\"\n"                             \
            ".ascii \"ProductName=" productName "\\0\"\n"                                \
            ".ascii \"ProductVersion=" productVersion "\\0\"\n"                          \
            ".ascii \"FileDescription=" description "\\0\"\n"                            \
            ".ascii \"LegalCopyright=" copyright "\\0\"\n"                               \
            "4: .balign 4\n"                                                             \
            ".popsection\n")
