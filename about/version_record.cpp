// The program's version information, kept in the executable itself: ELF files carry no
// version resource, so this record takes its place and TVersion reads it back from disk.
// It must be linked straight into the executable (not through a static library, which
// would drop an object nothing refers to).
//
// Layout: the magic line, then name/value pairs of NUL-terminated strings, then an empty
// name. Names follow the resource paths; the translation entry holds language and code
// page as 8 hexadecimal digits, and the texts are filed under that key.

#define VORINTH_TRANSLATION "041103A4"
#define VORINTH_STRINGS "\\StringFileInfo\\" VORINTH_TRANSLATION "\\"

extern const char kVorinthVersionRecord[];  // external linkage: kept whole, never merged
__attribute__((section(".vorinth_version"), used)) const char kVorinthVersionRecord[] =
    "VORINTH-VERSION-1\0"
    "\\VarFileInfo\\Translation\0" VORINTH_TRANSLATION "\0"
    VORINTH_STRINGS "ProductName\0" "Vorinth\0"
    VORINTH_STRINGS "FileVersion\0" "1.0.0.0\0"
    VORINTH_STRINGS "LegalCopyright\0" "Copyright (C) 2026 Vorinth\0"
    "";
