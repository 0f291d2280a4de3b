/*
 * Checks that TVersion reads a version record from a named ELF section and reports nothing at all
 * when the file, section or record is unusable. Record composes the record's bytes, BuildElf wraps
 * them in a minimal ELF image, and TempFile puts that on disk because the reader is given a path.
 * The tests then compare the getters with the texts put in, or call ExpectNoInfo. One test reads
 * the running test executable instead, so that binary has to carry a record of its own.
 */
#include "about/version.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cctype>
#include <fstream>
#include <random>
#include <sstream>

#include "tests/support/temp_dir.h"

namespace vorinth {
namespace {

constexpr const char* kSection = ".vorinth_version";

// After the magic come pairs of name and value, each closed by a NUL. translation is the value of
// the Translation entry, while stringsKey is the key the texts are filed under; passing different
// ones makes a record whose texts cannot be found. The s suffix matters: a plain literal would end
// at its first embedded NUL.
std::string Record(const std::string& translation, const std::string& stringsKey) {
    using namespace std::literals;
    const std::string prefix = "\\StringFileInfo\\" + stringsKey + "\\";
    std::string r = "VORINTH-VERSION-1\0"s;
    // An empty translation leaves the whole entry out, rather than writing it with an empty value.
    if (!translation.empty()) r += "\\VarFileInfo\\Translation\0"s + translation + '\0';
    r += prefix + "ProductName\0Tiny\0"s;
    // The literal is split because \0 directly followed by the digit 2 would be read as one octal
    // escape.
    r += prefix + "FileVersion\0"s + "2.3.4.5\0"s;
    r += prefix + "LegalCopyright\0(c) us\0"s;
    r += prefix + "Comments\0\0"s;
    // The extra NUL stands where the next name would begin, so the list ends with an empty name.
    return r + '\0';
}

struct ElfOptions {
    bool is64 = true;
    bool little = true;
    bool extendedCount = false;  // section count and name index kept in entry 0
    std::string sectionName = kSection;
    uint32_t type = 1;  // PROGBITS
};

// Writes over bytes already in b, which must reach to at + width. The value 0x0102 in two bytes
// becomes 02 01 when little is set and 01 02 otherwise.
void Put(std::string& b, size_t at, int width, uint64_t v, bool little) {
    for (int i = 0; i < width; ++i) {
        const int shift = 8 * (little ? i : width - 1 - i);
        b[at + static_cast<size_t>(i)] = static_cast<char>((v >> shift) & 0xFF);
    }
}

// A minimal ELF file: header, section-name table, the record, then three section headers.
std::string BuildElf(const std::string& record, const ElfOptions& o = {}) {
    using namespace std::literals;
    const size_t header = o.is64 ? 64 : 52, entry = o.is64 ? 64 : 40;
    const int word = o.is64 ? 8 : 4;
    // Section names are given as offsets into this table: .shstrtab starts at 1, after the leading
    // NUL, and takes 10 bytes with its own, which puts the record's section name at 11.
    const std::string names = "\0.shstrtab\0"s + o.sectionName + '\0';
    // The parts follow each other without padding. With the default name the table is 28 bytes, so
    // in a 64-bit file the record starts at 64 + 28 = 92, and the section headers begin wherever
    // it ends.
    const size_t namesAt = header, recordAt = namesAt + names.size(), tableAt = recordAt + record.size();
    std::string b(tableAt + 3 * entry, '\0');
    b.replace(0, 4,
              "\x7f"
              "ELF");
    // The identification bytes tell a reader the class and byte order, which it needs before it
    // can read any wider field.
    b[4] = o.is64 ? 2 : 1;
    b[5] = o.little ? 1 : 2;
    b[6] = 1;
    b.replace(namesAt, names.size(), names);
    b.replace(recordAt, record.size(), record);
    const size_t shoff = o.is64 ? 0x28 : 0x20, shentsize = o.is64 ? 0x3A : 0x2E;
    Put(b, shoff, word, tableAt, o.little);
    Put(b, shentsize, 2, entry, o.little);
    // In the extended form a count of 0 and an index of 0xFFFF send the reader to section 0, whose
    // size field then holds the count and whose link field holds the index of the name table.
    Put(b, shentsize + 2, 2, o.extendedCount ? 0 : 3, o.little);
    Put(b, shentsize + 4, 2, o.extendedCount ? 0xFFFF : 1, o.little);
    const size_t nameF = 0, typeF = 4, offF = o.is64 ? 24 : 16, sizeF = o.is64 ? 32 : 20, linkF = o.is64 ? 40 : 24;
    // Fills one section header in the chosen class and byte order; fields it does not set keep the
    // zeros b was created with.
    auto section = [&](size_t i, uint32_t name, uint32_t type, uint64_t off, uint64_t size, uint32_t link) {
        const size_t at = tableAt + i * entry;
        Put(b, at + nameF, 4, name, o.little);
        Put(b, at + typeF, 4, type, o.little);
        Put(b, at + offF, word, off, o.little);
        Put(b, at + sizeF, word, size, o.little);
        Put(b, at + linkF, 4, link, o.little);
    };
    // Section 0 is all zeros in an ordinary file and carries the values 3 and 1 only in the
    // extended form.
    section(0, 0, 0, 0, o.extendedCount ? 3 : 0, o.extendedCount ? 1 : 0);
    section(1, 1, 3 /*STRTAB*/, namesAt, names.size(), 0);
    section(2, 11, o.type, recordAt, record.size(), 0);
    return b;
}

class TempFile {
public:
    explicit TempFile(const std::string& bytes) {
        std::string pattern = (vorinth::testing::ScratchRoot() / "vorinth-elf-XXXXXX").string();
        // mkstemp creates the file and replaces the X's in pattern itself, so path_ can be set
        // only afterwards.
        const int fd = ::mkstemp(pattern.data());
        if (fd < 0) throw std::runtime_error("mkstemp");
        ::close(fd);
        path_ = pattern;
        Write(bytes);
    }
    ~TempFile() { std::filesystem::remove(path_); }
    // Truncating lets a test reuse one file for shorter contents without a tail of the old ones.
    // The temporary stream closes at the end of the statement, so the bytes are written out before
    // a reader opens the path.
    void Write(const std::string& bytes) { std::ofstream(path_, std::ios::binary | std::ios::trunc) << bytes; }
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

// Checks each getter as well as HasInfo, so a reader that gives up halfway must not leave part of
// a record behind.
void ExpectNoInfo(const TVersion& v, const std::string& what) {
    EXPECT_FALSE(v.HasInfo()) << what;
    EXPECT_EQ(v.GetProductName(), "") << what;
    EXPECT_EQ(v.GetFileVersion(), "") << what;
    EXPECT_EQ(v.GetLegalCopyright(), "") << what;
    EXPECT_EQ(v.TranslationKey(), "") << what;
}

std::string OwnBytes() {
    std::ifstream in("/proc/self/exe", std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

TEST(TVersion, ReadsTheRecordOfItsOwnExecutable) {
    const TVersion v("/proc/self/exe");
    ASSERT_TRUE(v.HasInfo());
    EXPECT_EQ(v.GetProductName(), "Vorinth");
    EXPECT_EQ(v.GetFileVersion(), VORINTH_PROJECT_VERSION);  // generated from project()
    EXPECT_EQ(v.GetLegalCopyright(), "Copyright (C) 2026 Vorinth");
    // The two numbers are the halves of the translation key read as hexadecimal, 0411 and 03A4.
    EXPECT_EQ(v.Language(), 0x0411);
    EXPECT_EQ(v.CodePage(), 0x03A4);
    EXPECT_EQ(v.TranslationKey(), "041103A4");
    EXPECT_EQ(v.GetValue("NoSuchEntry"), "");
}

TEST(TVersion, FilesWithoutARecordGiveNoInformation) {
    const std::string own = OwnBytes();
    // Makes sure that the cut to 4096 bytes below really removes something.
    ASSERT_GT(own.size(), 4096u);
    const std::pair<const char*, std::string> files[] = {
        {"text", "just some text\n"},
        {"empty", ""},
        {"ELF magic only",
         "\x7f"
         "ELF"},
        {"own executable cut to its first 64 bytes", own.substr(0, 64)},
        {"own executable cut to 4096 bytes", own.substr(0, 4096)},
        {"own executable without its last byte", own.substr(0, own.size() - 1)},
    };
    for (const auto& [what, bytes] : files) {
        TempFile f(bytes);
        ExpectNoInfo(TVersion(f.path()), what);
    }
    ExpectNoInfo(TVersion("/no/such/file"), "missing file");
    ExpectNoInfo(TVersion(std::filesystem::temp_directory_path()), "a folder");
    // A real executable without the record; the check is left out on systems that lack this path.
    if (std::filesystem::exists("/bin/true")) ExpectNoInfo(TVersion("/bin/true"), "/bin/true");
}

TEST(TVersion, ReadsBothClassesAndByteOrders) {
    for (bool is64 : {true, false}) {
        for (bool little : {true, false}) {
            for (bool extended : {false, true}) {
                ElfOptions o;
                o.is64 = is64;
                o.little = little;
                o.extendedCount = extended;
                TempFile f(BuildElf(Record("041103A4", "041103A4"), o));
                const TVersion v(f.path());
                SCOPED_TRACE(::testing::Message()
                             << "64-bit " << is64 << " little " << little << " extended " << extended);
                EXPECT_TRUE(v.HasInfo());
                EXPECT_EQ(v.GetProductName(), "Tiny");
                EXPECT_EQ(v.GetFileVersion(), "2.3.4.5");
                EXPECT_EQ(v.GetLegalCopyright(), "(c) us");
            }
        }
    }
}

// The key comes from the first eight hex digits of the translation, in upper case. A valid key
// that no text is filed under still counts as information, but its texts are empty; a missing or
// malformed one gives no information at all.
TEST(TVersion, TextsAreFiledUnderTheTranslationKey) {
    struct Case {
        const char* what;
        std::string translation;
        bool hasInfo;
        std::string product;
        std::string key;
    };
    const Case cases[] = {
        {"matching key", "041103A4", true, "Tiny", "041103A4"},
        {"lower-case digits name the same key", "041103a4", true, "Tiny", "041103A4"},
        {"only the first of several", "041103A4 04090000", true, "Tiny", "041103A4"},
        {"another language finds nothing", "04090000", true, "", "04090000"},
        {"no translation table", "", false, "", ""},
        {"short translation", "041103", false, "", ""},
        {"non-hex translation", "0411XYZW", false, "", ""},
    };
    for (const auto& c : cases) {
        // The texts stay filed under 041103A4 in each case, so only the translation decides
        // whether they are found.
        TempFile f(BuildElf(Record(c.translation, "041103A4")));
        const TVersion v(f.path());
        EXPECT_EQ(v.HasInfo(), c.hasInfo) << c.what;
        EXPECT_EQ(v.GetProductName(), c.product) << c.what;
        EXPECT_EQ(v.TranslationKey(), c.key) << c.what;
    }
    TempFile f(BuildElf(Record("041103A4", "041103A4")));
    EXPECT_EQ(TVersion(f.path()).GetValue("Comments"), "") << "an empty entry";
}

TEST(TVersion, BrokenRecordsAndSectionsGiveNoInformation) {
    using namespace std::literals;
    const std::string good = Record("041103A4", "041103A4");
    ElfOptions renamed;
    // One character short of the real name, so a reader that compared only a prefix would be
    // caught.
    renamed.sectionName = ".vorinth_versio";
    ElfOptions noBits;
    noBits.type = 8;
    const std::pair<const char*, std::string> files[] = {
        {"no magic", BuildElf(good.substr(1))},
        {"name without its end", BuildElf("VORINTH-VERSION-1\0\\VarFileInfo\\Trans"s)},
        {"value without its end", BuildElf("VORINTH-VERSION-1\0\\VarFileInfo\\Translation\0"
                                           "041103A4"s)},
        {"another section name", BuildElf(good, renamed)},
        {"section without bytes in the file", BuildElf(good, noBits)},
    };
    for (const auto& [what, bytes] : files) {
        TempFile f(bytes);
        ExpectNoInfo(TVersion(f.path()), what);
    }
}

// Every cut and thousands of corrupted bytes: the reader must stay inside the file and
// either find a well-formed record or nothing.
TEST(TVersion, TruncatedAndCorruptedFilesNeverBreakTheReader) {
    for (bool is64 : {true, false}) {
        ElfOptions o;
        o.is64 = is64;
        const std::string full = BuildElf(Record("041103A4", "041103A4"), o);
        TempFile f(full);
        // The section headers come last, so even the longest cut, one byte short, leaves the final
        // header incomplete and must yield nothing.
        for (size_t n = 0; n < full.size(); ++n) {
            f.Write(full.substr(0, n));
            ExpectNoInfo(TVersion(f.path()), "cut at " + std::to_string(n));
        }
        // The fixed seed repeats the same corruptions on each run, so a failure can be reproduced.
        std::mt19937 rng(7);
        for (int i = 0; i < 3000; ++i) {
            std::string bytes = full;
            // Overwrites one to four bytes. A hit may land in padding or write back the same
            // value, so a readable record remains a valid outcome.
            for (int k = 1 + static_cast<int>(rng() % 4); k > 0; --k) {
                bytes[rng() % bytes.size()] = static_cast<char>(rng());
            }
            f.Write(bytes);
            const TVersion v(f.path());
            const std::string key = v.TranslationKey();
            if (v.HasInfo()) {
                ASSERT_EQ(key.size(), 8u);
                for (char c : key) ASSERT_TRUE(std::isxdigit(static_cast<unsigned char>(c)) && !std::islower(c));
            } else {
                // Joining the texts checks in one comparison that all of them are empty.
                ASSERT_EQ(v.GetProductName() + v.GetFileVersion() + v.GetLegalCopyright() + key, "");
            }
        }
    }
}

}  // namespace
}  // namespace vorinth
