/*
 * Checks the settings file code by giving it text, applying reads and writes, and comparing the
 * resulting bytes. A FileCase row holds the text before, the reads expected of it, the writes and
 * the text after; one test drives each row through the in-memory functions, then through TIniFile
 * and TIniUpdate on real files, and all must agree. Failed saves go through ExpectWriteFails,
 * which compares the file's state before and after. The last part plays two programs saving one
 * file: a baseline is taken at load, the file changes underneath, and CommitKeepingOthers has to
 * merge the two. Tests that need files make their own TempDir, so none depends on another.
 */
#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <csignal>
#include <optional>
#include <vector>

#include "tests/support/temp_dir.h"
#include "tests/support/unprivileged.h"

namespace vorinth {
namespace {

using namespace std::literals;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// The directory iterator promises no order, so the names are sorted, and expected lists must be
// written in sorted order too. Hidden files are listed as well, which lets callers notice a
// temporary file that a save left behind.
std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- value encoding ----

struct ParseCase {
    const char* text;
    // Empty means that the text must be refused, which is not the same as an accepted 0 such as
    // "-0".
    std::optional<int32_t> expected;
};

// Decimal has to fit int32_t, so 2147483648 is refused, while hex may fill all 32 bits and is
// taken as two's complement: 0xFFFFFFFF is -1 and $80000000 is INT32_MIN. A sign goes with decimal
// only, so "-0x10" is refused. Leading zeros do not mean octal. Nothing but blanks may follow the
// number: "12abc" gives nothing, not 12.
TEST(ParseIniInteger, AcceptsDecimalAndBothHexFormsRejectsTheRest) {
    const ParseCase cases[] = {
        {"200", 200},
        {"  48\t", 48},
        {"-5", -5},
        {"+7", 7},
        {"007", 7},
        {"-0", 0},
        {"2147483647", INT32_MAX},
        {"-2147483648", INT32_MIN},
        {"0x0000FF", 255},  // pure red in the colour layout
        {"0X1f", 31},
        {"$FF", 255},
        {"$ff", 255},
        {"0xFFFFFFFF", -1},
        {"$80000000", INT32_MIN},
        {"0xFFFFFF", 16777215},
        {"", std::nullopt},
        {"   ", std::nullopt},
        {"red", std::nullopt},
        {"12abc", std::nullopt},
        {"1 2", std::nullopt},
        {"1.5", std::nullopt},
        {"-", std::nullopt},
        {"--1", std::nullopt},
        {"+-1", std::nullopt},
        {"0x", std::nullopt},
        {"$", std::nullopt},
        {"0xG1", std::nullopt},
        {"$FFx", std::nullopt},
        {"-0x10", std::nullopt},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999999999", std::nullopt},
        {"0x100000000", std::nullopt},
        {"$123456789", std::nullopt},
    };
    for (const auto& c : cases) {
        // The quotes in the message tell the empty text from the one made of blanks.
        EXPECT_EQ(ParseIniInteger(c.text), c.expected) << '"' << c.text << '"';
    }
}

// ---- the file's semantics: a file goes in, keys are read and written, a file comes out ----

struct ReadCheck {
    const char* section;
    const char* key;
    std::optional<int32_t> expected;  // nothing: the caller's default
};

// The texts are std::string because some rows contain NUL bytes. Such a row must be built from an
// sv literal or by Utf16, since a plain literal would end at its first NUL.
struct FileCase {
    const char* name;
    std::string before;
    std::vector<ReadCheck> reads;      // of `before`
    std::vector<IniWrite> writes;      // in this order
    std::optional<std::string> after;  // nothing: unchanged
};

// A UTF-16 file with its byte-order mark; the units spelled out by the compiler, so the
// expectations do not depend on our own conversion.
std::string Utf16(std::u16string_view units, bool littleEndian = true) {
    std::string bytes = littleEndian ? "\xFF\xFE" : "\xFE\xFF";
    for (const char16_t u : units) {
        // Each unit is split into two bytes: '[' is 0x005B and goes out as 5B 00 in little-endian
        // order, 00 5B in big-endian. A surrogate pair is simply two units here, and an unpaired
        // surrogate passes through unchanged.
        const char lo = static_cast<char>(u & 0xFF);
        const char hi = static_cast<char>(u >> 8);
        bytes += littleEndian ? lo : hi;
        bytes += littleEndian ? hi : lo;
    }
    return bytes;
}

// Rows that replace a value with this 1 start from another number, so that a write which did
// nothing would show.
std::vector<IniWrite> Set1(const char* section, const char* key) { return {{section, key, 1}}; }

// The keys the main window writes on close, in its order.
std::vector<IniWrite> MainClose(int32_t top, int32_t left, int32_t width, int32_t height, int32_t s1, int32_t s2,
                                int32_t s3, int32_t flange, int32_t flangeAng) {
    // The order shows in the result for keys that the file lacks, because each is appended as it
    // comes. In the row with the hand-written file, Width, Height and SideLine3 end up after
    // Unknown=x in just this order, while the keys already there keep their places.
    return {{"TMainFm", "Top", top},       {"TMainFm", "Left", left},     {"TMainFm", "Width", width},
            {"TMainFm", "Height", height}, {"TMainFm", "SideLine1", s1},  {"TMainFm", "SideLine2", s2},
            {"TMainFm", "SideLine3", s3},  {"TMainFm", "Flange", flange}, {"TMainFm", "FlangeAng", flangeAng}};
}

// The rows pin these rules for writing. An existing line is rewritten whole, so "  LEFT = 2 "
// becomes "Left=1". A new key goes to the end of the first section of that name, ahead of the
// blank line that closes it; a section not found is added at the end of the file. New lines take
// the file's own line ending, or LF when it has none. A replaced last line stays without a
// newline, while an appended line brings one. Leaving out the last member claims that no byte
// changes.
std::vector<FileCase> FileCases() {
    return {
        // Reading.
        {"plain", "[TMainFm]\nLeft=12\n", {{"TMainFm", "Left", 12}}, {}, {}},
        {"hex colour", "[TImageMkFm]\nColor1=0x0000FF\n", {{"TImageMkFm", "Color1", 255}}, {}, {}},
        {"dollar hex", "[TImageMkFm]\nColor1=$FF\n", {{"TImageMkFm", "Color1", 255}}, {}, {}},
        {"word gives default", "[TImageMkFm]\nColor1=red\n", {{"TImageMkFm", "Color1", {}}}, {}, {}},
        {"empty value", "[TMainFm]\nLeft=\n", {{"TMainFm", "Left", {}}}, {}, {}},
        {"case of section and key", "[tmainfm]\nLEFT=3\n", {{"TMainFm", "Left", 3}}, {}, {}},
        {"blanks around names", "  [ TMainFm ]  \n  Left  =  4  \n", {{"TMainFm", "Left", 4}}, {}, {}},
        {"CRLF", "[TMainFm]\r\nLeft=5\r\n", {{"TMainFm", "Left", 5}}, {}, {}},
        {"no final newline", "[TMainFm]\nLeft=6", {{"TMainFm", "Left", 6}}, {}, {}},
        {"other section", "[TImageMkFm]\nLeft=7\n", {{"TMainFm", "Left", {}}}, {}, {}},
        {"key before any section", "Left=8\n[TMainFm]\n", {{"TMainFm", "Left", {}}}, {}, {}},
        {"after leaving the section", "[TMainFm]\n[Other]\nLeft=9\n", {{"TMainFm", "Left", {}}}, {}, {}},
        {"first line wins", "[TMainFm]\nLeft=1\nLeft=2\n", {{"TMainFm", "Left", 1}}, {}, {}},
        {"comment is no key", "[TMainFm]\n;Left=11\n", {{"TMainFm", "Left", {}}}, {}, {}},
        {"key is a prefix", "[TMainFm]\nLeftX=12\n", {{"TMainFm", "Left", {}}}, {}, {}},
        {"section name is a prefix", "[TMainFmX]\nLeft=13\n", {{"TMainFm", "Left", {}}}, {}, {}},
        {"value with an equals sign", "[TMainFm]\nLeft=1=2\n", {{"TMainFm", "Left", {}}}, {}, {}},
        {"NUL and binary in other lines",
         std::string("[TMainFm]\nA=\0\xff\n\x01\rLeft=1\nLeft=14\n"sv),
         {{"TMainFm", "Left", 14}},
         {},
         {}},

        // Quoted values read as the text inside one pair of matching quotes.
        {"quoted values",
         "[TMainFm]\nA=\"60\"\nB='61'\nC = \"62\" \nD=\" 63 \"\nE=\"0x0000FF\"\nF='$10'\n",
         {{"TMainFm", "A", 60},
          {"TMainFm", "B", 61},
          {"TMainFm", "C", 62},
          {"TMainFm", "D", 63},
          {"TMainFm", "E", 255},
          {"TMainFm", "F", 16}},
         {},
         {}},
        {"quotes that do not pair",
         "[TMainFm]\nA=\"60'\nB=\"\nC=\"\"\nD=\"6\"0\nE=''60''\nF=\"60\nG=60\"\n",
         {{"TMainFm", "A", {}},
          {"TMainFm", "B", {}},
          {"TMainFm", "C", {}},
          {"TMainFm", "D", {}},
          {"TMainFm", "E", {}},
          {"TMainFm", "F", {}},
          {"TMainFm", "G", {}}},
         {},
         {}},
        // The user's quoted values come back as the window holds them, not as defaults.
        {"close after a hand-written file",
         "; mine\r\n[TMainFm]\r\nLeft=10\r\nTop=20\r\nSideLine1=\"60\"\r\nSideLine2='70'\r\nFlange = 7 \r\n"
         "FlangeAng=45\r\nUnknown=x\r\n\r\n[TMainFm]\r\nWidth=999\r\n",
         {{"TMainFm", "Left", 10},
          {"TMainFm", "Top", 20},
          {"TMainFm", "SideLine1", 60},
          {"TMainFm", "SideLine2", 70},
          {"TMainFm", "SideLine3", {}},
          {"TMainFm", "Flange", 7},
          {"TMainFm", "FlangeAng", 45},
          {"TMainFm", "Width", {}}},
         MainClose(20, 10, 611, 566, 60, 70, 48, 7, 45),
         "; mine\r\n[TMainFm]\r\nLeft=10\r\nTop=20\r\nSideLine1=60\r\nSideLine2=70\r\nFlange=7\r\n"
         "FlangeAng=45\r\nUnknown=x\r\nWidth=611\r\nHeight=566\r\nSideLine3=48\r\n\r\n[TMainFm]\r\nWidth=999\r\n"},

        // Duplicate sections: only the first of a name counts; later ones stay as they are.
        {"duplicate section is not read",
         "[TMainFm]\nTop=1\n[X]\n[TMainFm]\nLeft=10\nTop=2\n",
         {{"TMainFm", "Left", {}}, {"TMainFm", "Top", 1}},
         {},
         {}},
        {"duplicate section: key of the second is appended to the first",
         "[TMainFm]\nTop=5\n[tmainfm]\nLeft=2\n",
         {{"TMainFm", "Left", {}}},
         Set1("TMainFm", "Left"),
         "[TMainFm]\nTop=5\nLeft=1\n[tmainfm]\nLeft=2\n"},
        {"duplicate section: key in both, the first changes",
         "[TMainFm]\nLeft=3\n\n[Other]\n[TMainFm]\nLeft=4\n",
         {},
         Set1("TMainFm", "Left"),
         "[TMainFm]\nLeft=1\n\n[Other]\n[TMainFm]\nLeft=4\n"},
        {"duplicate section right after an empty first",
         "[TMainFm]\n[TMainFm]\nLeft=2\n",
         {{"TMainFm", "Left", {}}},
         Set1("TMainFm", "Left"),
         "[TMainFm]\nLeft=1\n[TMainFm]\nLeft=2\n"},

        // Writing changes one line and keeps every other byte.
        {"empty file", "", {}, Set1("TMainFm", "Left"), "[TMainFm]\nLeft=1\n"},
        {"replace in place",
         "; mine\n[TMainFm]\nTop=5\nLeft=2\nWidth=3\n",
         {},
         Set1("TMainFm", "Left"),
         "; mine\n[TMainFm]\nTop=5\nLeft=1\nWidth=3\n"},
        {"replace keeps CRLF",
         "[TMainFm]\r\nLeft=2\r\nTop=3\r\n",
         {},
         Set1("TMainFm", "Left"),
         "[TMainFm]\r\nLeft=1\r\nTop=3\r\n"},
        {"replace matches case, writes ours",
         "[tmainfm]\n  LEFT = 2 \n",
         {},
         Set1("TMainFm", "Left"),
         "[tmainfm]\nLeft=1\n"},
        {"replace first of two",
         "[TMainFm]\nLeft=2\nLeft=3\n",
         {},
         Set1("TMainFm", "Left"),
         "[TMainFm]\nLeft=1\nLeft=3\n"},
        {"replace last line without newline", "[TMainFm]\nLeft=2", {}, Set1("TMainFm", "Left"), "[TMainFm]\nLeft=1"},
        {"replace a quoted value", "[TMainFm]\nLeft=\"2\"\n", {}, Set1("TMainFm", "Left"), "[TMainFm]\nLeft=1\n"},
        {"append to section before the blank line",
         "[TMainFm]\nTop=5\n\n[Other]\nX=1\n",
         {},
         Set1("TMainFm", "Left"),
         "[TMainFm]\nTop=5\nLeft=1\n\n[Other]\nX=1\n"},
        {"append to bare header", "[TMainFm]\n[Other]\n", {}, Set1("TMainFm", "Left"), "[TMainFm]\nLeft=1\n[Other]\n"},
        {"append after header without newline", "[TMainFm]", {}, Set1("TMainFm", "Left"), "[TMainFm]\nLeft=1\n"},
        {"append after last line without newline",
         "[TMainFm]\nTop=5",
         {},
         Set1("TMainFm", "Left"),
         "[TMainFm]\nTop=5\nLeft=1\n"},
        {"append keeps CRLF",
         "[TMainFm]\r\nTop=5\r\n",
         {},
         Set1("TMainFm", "Left"),
         "[TMainFm]\r\nTop=5\r\nLeft=1\r\n"},
        {"new section at the end",
         "; c\n[Other]\nX=1\n",
         {},
         Set1("TMainFm", "Left"),
         "; c\n[Other]\nX=1\n[TMainFm]\nLeft=1\n"},
        {"new section, no final newline",
         "[Other]\r\nX=1",
         {},
         Set1("TMainFm", "Left"),
         "[Other]\r\nX=1\r\n[TMainFm]\r\nLeft=1\r\n"},
        {"a key of another section is not ours",
         "[Other]\nLeft=7\n",
         {},
         Set1("TMainFm", "Left"),
         "[Other]\nLeft=7\n[TMainFm]\nLeft=1\n"},
        // A lone CR at the end is text: "[TMainFm\r" names another section, and must go on
        // doing so once a line follows it.
        {"lone CR at the end stays text",
         "[TMainFm\r",
         {{"TMainFm", "Left", {}}},
         Set1("TMainFm", "Left"),
         "[TMainFm\r\r\n[TMainFm]\nLeft=1\n"},
        // Bare CR line ends, with no LF anywhere: read as lines, and kept on save.
        {"CR line endings",
         "; mine\r[TMainFm]\rLeft=5\r[Other]\rX=1",
         {{"TMainFm", "Left", 5}, {"Other", "X", 1}},
         {{"TMainFm", "Left", 1}, {"TMainFm", "Top", 2}, {"New", "K", 3}},
         "; mine\r[TMainFm]\rLeft=1\rTop=2\r[Other]\rX=1\r[New]\rK=3\r"},
        {"CR line endings after a UTF-8 mark",
         "\xEF\xBB\xBF[TMainFm]\rLeft=5\r",
         {{"TMainFm", "Left", 5}},
         Set1("TMainFm", "Top"),
         "\xEF\xBB\xBF[TMainFm]\rLeft=5\rTop=1\r"},
        {"generator save into a new section",
         "[TMainFm]\nLeft=1\n",
         {},
         {{"TImageMkFm", "Top", 102},
          {"TImageMkFm", "Left", 186},
          {"TImageMkFm", "Width", 601},
          {"TImageMkFm", "Height", 433},
          {"TImageMkFm", "PtnW", 100},
          {"TImageMkFm", "UseCol", 256},
          {"TImageMkFm", "ColDiv", 2},
          {"TImageMkFm", "Color0", 0},
          {"TImageMkFm", "Color1", 16777215}},
         "[TMainFm]\nLeft=1\n[TImageMkFm]\nTop=102\nLeft=186\nWidth=601\nHeight=433\nPtnW=100\nUseCol=256\n"
         "ColDiv=2\nColor0=0\nColor1=16777215\n"},
        {"the same key twice: the last value stays",
         "",
         {},
         {{"TMainFm", "Left", 1}, {"TMainFm", "Top", 2}, {"TMainFm", "Left", 3}},
         "[TMainFm]\nLeft=3\nTop=2\n"},

        // Files with a byte-order mark keep it and their encoding.
        {"UTF-16LE read",
         Utf16(u"[TMainFm]\r\nLeft=12\r\nTop=\"13\"\r\n"),
         {{"TMainFm", "Left", 12}, {"TMainFm", "Top", 13}},
         {},
         {}},
        {"UTF-16LE replace and append, other text kept",
         Utf16(u"; 設定ファイル\r\n[TMainFm]\r\nLeft=12\r\n"),
         {},
         {{"TMainFm", "Left", 1}, {"TMainFm", "Top", 2}},
         Utf16(u"; 設定ファイル\r\n[TMainFm]\r\nLeft=1\r\nTop=2\r\n")},
        {"UTF-16LE new section",
         Utf16(u"[Other]\r\nX=1"),
         {},
         Set1("TMainFm", "Left"),
         Utf16(u"[Other]\r\nX=1\r\n[TMainFm]\r\nLeft=1\r\n")},
        {"UTF-16LE mark alone", "\xFF\xFE", {}, Set1("TMainFm", "Left"), Utf16(u"[TMainFm]\nLeft=1\n")},
        // Surrogate pairs, unpaired surrogates and units whose bytes look like ASCII
        // ('\n' is 0x0A, '[' 0x5B, '=' 0x3D) go back unit for unit.
        {"UTF-16LE units of every kind",
         Utf16(u"; \U0001F4D0 \xD800 x\xDC00 \xDBFF\r\n[TMainFm]\r\nA=\u0A5B\u3D0A\xD83D\r\n"),
         {{"TMainFm", "A", {}}},
         Set1("TMainFm", "Left"),
         Utf16(u"; \U0001F4D0 \xD800 x\xDC00 \xDBFF\r\n[TMainFm]\r\nA=\u0A5B\u3D0A\xD83D\r\nLeft=1\r\n")},
        {"UTF-16LE odd last byte stays last",
         Utf16(u"[TMainFm]\r\nLeft=3") + "A",
         {{"TMainFm", "Left", 3}},
         {{"TMainFm", "Left", 4}, {"TMainFm", "Top", 5}},
         Utf16(u"[TMainFm]\r\nLeft=4\r\nTop=5\r\n") + "A"},
        {"UTF-16LE non-ASCII key is another key",
         Utf16(u"[TMainFm]\r\nLeftß=5\r\n"),
         {{"TMainFm", "Left", {}}},
         {},
         {}},
        {"UTF-16BE",
         Utf16(u"[TMainFm]\r\nLeft=12\r\n", false),
         {{"TMainFm", "Left", 12}},
         Set1("TMainFm", "Top"),
         Utf16(u"[TMainFm]\r\nLeft=12\r\nTop=1\r\n", false)},
        {"UTF-16LE CR line endings",
         Utf16(u"[TMainFm]\rLeft=12\r"),
         {{"TMainFm", "Left", 12}},
         Set1("TMainFm", "Top"),
         Utf16(u"[TMainFm]\rLeft=12\rTop=1\r")},
        {"UTF-8 mark",
         "\xEF\xBB\xBF[TMainFm]\nLeft=5\n",
         {{"TMainFm", "Left", 5}},
         Set1("TMainFm", "Top"),
         "\xEF\xBB\xBF[TMainFm]\nLeft=5\nTop=1\n"},
        {"half a mark is 8-bit text", "\xFF", {}, Set1("TMainFm", "Left"), "\xFF\n[TMainFm]\nLeft=1\n"},
    };
}

// Every case on the model, then through a real file: read, written one key at a time, and
// written in one batch, which must give the same bytes.
TEST(IniFileSemantics, FileInKeysWrittenFileOut) {
    TempDir dir;
    const auto oneByOne = dir / "one.ini";
    const auto batched = dir / "batch.ini";
    // Both files are set back to the row's own text in each turn, so rows do not depend on their
    // order in the table.
    for (const FileCase& c : FileCases()) {
        SCOPED_TRACE(c.name);
        // Rows without writes are useful here too: they check that odd quotes, binary bytes and
        // strange line ends come out just as they went in.
        const std::string& after = c.after ? *c.after : c.before;
        for (const ReadCheck& r : c.reads) {
            EXPECT_EQ(ReadIniInteger(c.before, r.section, r.key), r.expected) << r.key;
        }
        EXPECT_EQ(UpdateIniFile(c.before, c.writes), after);
        for (const IniWrite& w : c.writes) {
            // A key may be written twice in one row. Where Left gets 1 and then 3, both turns must
            // expect 3, so the last match in the list counts and not w.value.
            int32_t last = 0;
            for (const IniWrite& v : c.writes)
                if (v.section == w.section && v.key == w.key) last = v.value;
            EXPECT_EQ(ReadIniInteger(after, w.section, w.key), last) << "reading back " << w.key;
        }

        WriteBytes(oneByOne, c.before);
        WriteBytes(batched, c.before);
        for (const ReadCheck& r : c.reads) {
            // No row stores -999, so getting it back can only mean that the default was used. The
            // model reports the same situation as an empty optional, and value_or turns one form
            // into the other.
            EXPECT_EQ(TIniFile(oneByOne).ReadInteger(r.section, r.key, -999), r.expected.value_or(-999)) << r.key;
        }
        TIniFile one(oneByOne);
        TIniUpdate batch(batched);
        for (const IniWrite& w : c.writes) {
            one.WriteInteger(w.section, w.key, w.value);
            batch.WriteInteger(w.section, w.key, w.value);
        }
        // The batched file changes only now, so the two files can be compared only after this
        // call.
        batch.Commit();
        EXPECT_EQ(ReadBytes(oneByOne), after);
        EXPECT_EQ(ReadBytes(batched), after);
    }
}

TEST(TIniFileRead, MissingOrUnreadableFileGivesDefaultsAndCreatesNothing) {
    TempDir dir;
    EXPECT_EQ(TIniFile(dir / "none.ini").ReadInteger("TMainFm", "Left", 200), 200);
    EXPECT_EQ(TIniFile(dir / "no/such/folder.ini").ReadInteger("TMainFm", "Left", 200), 200);
    // A folder under the settings file's name exists but has no text to read, which must count the
    // same as a missing file.
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_EQ(TIniFile(dir / "folder.ini").ReadInteger("TMainFm", "Left", 200), 200);
    // Only the folder made above may be listed: the reads must not have created none.ini or the
    // missing parent folder.
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"folder.ini"});
}

TEST(TIniFileRead, FifoIsNotWaitedFor) {
    TempDir dir;
    const auto fifo = dir / "pipe.ini";
    // Opening a FIFO for reading normally blocks until somebody opens it for writing. Nobody does
    // here, so an ordinary open would hang the test instead of failing it.
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(TIniFile(fifo).ReadInteger("TMainFm", "Left", 200), 200);
}

// ---- writing files ----

TEST(TIniFileWrite, ReadsBackWhateverTheFileEndsWith) {
    // Tails that a new line could merge with: a header without its bracket, a key without '=', a
    // lone CR that an LF coming next would turn into a CRLF. Only the values read back are
    // checked, so the exact bytes belong in the table above.
    const char* const endings[] = {"",
                                   "\n",
                                   "\r\n",
                                   "[TMainFm",
                                   "[TMainFm\r",
                                   "[TMainFm]\r",
                                   "[TMainFm]\r\r\n",
                                   "[TMainFm]\nLeft=1\r",
                                   "[TMainFm]\nLeft",
                                   "x\r\r\n[TMainFm]\n\r",
                                   "x\r\n[TMainFm\r",
                                   "x\r\n[TMainFm]\r\nLeft=1\r"};
    TempDir dir;
    const auto file = dir / "v.ini";
    for (const char* ending : endings) {
        WriteBytes(file, ending);
        TIniFile ini(file);
        ini.WriteInteger("TMainFm", "Left", 42);
        EXPECT_EQ(ini.ReadInteger("TMainFm", "Left", 0), 42) << '"' << ending << '"';
        // The second write starts from what the first one left. Left is read again because adding
        // Top must not damage or hide the line just written.
        ini.WriteInteger("TMainFm", "Top", 43);
        EXPECT_EQ(ini.ReadInteger("TMainFm", "Left", 0), 42) << '"' << ending << '"';
        EXPECT_EQ(ini.ReadInteger("TMainFm", "Top", 0), 43) << '"' << ending << '"';
    }
}

TEST(TIniFileWrite, ClosingTwiceKeepsOneLinePerKey) {
    const std::pair<const char*, int32_t> keys[] = {
        {"Top", 107},      {"Left", 200},     {"Width", 611}, {"Height", 566},   {"SideLine1", 48},
        {"SideLine2", 48}, {"SideLine3", 48}, {"Flange", 5},  {"FlangeAng", 60},
    };
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "batched" : "one key at a time");
        TempDir dir;
        const auto file = dir / "Vorinth.ini";
        // The first round creates the file and appends each key; the second finds all of them
        // there and must replace the lines in place. A second copy of a line or a changed order
        // would show in the bytes below.
        for (int close = 0; close < 2; ++close) {
            if (batched) {
                TIniUpdate update(file);
                for (const auto& [key, value] : keys) update.WriteInteger("TMainFm", key, value);
                update.Commit();
            } else {
                TIniFile ini(file);
                for (const auto& [key, value] : keys) ini.WriteInteger("TMainFm", key, value);
            }
        }
        EXPECT_EQ(ReadBytes(file),
                  "[TMainFm]\nTop=107\nLeft=200\nWidth=611\nHeight=566\nSideLine1=48\nSideLine2=48\n"
                  "SideLine3=48\nFlange=5\nFlangeAng=60\n");
        TIniFile ini(file);
        for (const auto& [key, value] : keys) EXPECT_EQ(ini.ReadInteger("TMainFm", key, -1), value) << key;
        // Any other name in the folder would be a temporary file that a save failed to clean up.
        EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Vorinth.ini"});
    }
}

TEST(TIniUpdate, NothingCollectedTouchesNothing) {
    TempDir dir;
    TIniUpdate(dir / "none.ini").Commit();
    // The parent folder does not exist, and a save with something in it throws in such a place. An
    // empty one has to return without trying.
    TIniUpdate(dir / "no/such/folder.ini").Commit();
    TIniUpdate dropped(dir / "dropped.ini");
    dropped.WriteInteger("TMainFm", "Left", 1);  // never committed
    EXPECT_TRUE(FolderEntries(dir.path()).empty());
}

// The writes cover the places where a line can land: Left replaces "LEFT = 3" where it stands, Top
// goes to the end of [tmainfm], ColDiv goes in ahead of the blank line after PtnW, and X needs a
// new section at the end. The new lines all take the file's CRLF.
TEST(TIniFileWrite, UnrelatedLinesAndCommentsSurvive) {
    TempDir dir;
    const auto file = dir / "v.ini";
    WriteBytes(file,
               "; written by hand\r\n[TImageMkFm]\r\nColor5=255\r\nPtnW=100\r\n\r\n[tmainfm]\r\n"
               "# old comment\r\nLEFT = 3\r\nUnknown=abc\r\n");
    TIniFile ini(file);
    ini.WriteInteger("TMainFm", "Left", -20);
    ini.WriteInteger("TMainFm", "Top", 0x7FFFFFFF);
    ini.WriteInteger("TImageMkFm", "ColDiv", 4);
    // Together with the largest value above, this checks that both ends of the int32_t range are
    // saved in decimal and read back without overflow.
    ini.WriteInteger("Extra", "X", INT32_MIN);
    EXPECT_EQ(ReadBytes(file),
              "; written by hand\r\n[TImageMkFm]\r\nColor5=255\r\nPtnW=100\r\nColDiv=4\r\n\r\n[tmainfm]\r\n"
              "# old comment\r\nLeft=-20\r\nUnknown=abc\r\nTop=2147483647\r\n[Extra]\r\nX=-2147483648\r\n");
    // The file says [tmainfm] and Top, so neither name asked for matches by its exact letters.
    EXPECT_EQ(ini.ReadInteger("TMAINFM", "top", 0), INT32_MAX);
    EXPECT_EQ(ini.ReadInteger("Extra", "X", 0), INT32_MIN);
}

TEST(TIniFileWrite, KeepsPermissionsOwnerAndSymlink) {
    TempDir dir;
    const auto real = dir / "real.ini";
    const auto link = dir / "link.ini";
    WriteBytes(real, "[A]\nB=1\n");
    // 0640 is neither the 0600 of a fresh mkstemp file nor the 0644 that an ordinary new file gets
    // under a umask of 022, so a save that forgets to copy the mode is noticed.
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    // Root saving someone's file leaves it theirs.
    const uid_t owner = ::geteuid() == 0 ? 65534 : ::geteuid();
    // An ordinary user may not give a file away, so for them this only sets the owner it already
    // has. A group of -1 leaves the group alone.
    ASSERT_EQ(::chown(real.c_str(), owner, static_cast<gid_t>(-1)), 0);
    // The target is relative and so is resolved from the link's own folder, not from the working
    // directory.
    std::filesystem::create_symlink("real.ini", link);
    TIniFile(link).WriteInteger("A", "B", 2);
    // Renaming a new file over the link would put a regular file here and leave real.ini with its
    // old text.
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "[A]\nB=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type bits, which st_mode also carries.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_EQ(st.st_uid, owner);
}

TEST(TIniFileWrite, HugeFileAndLongLines) {
    TempDir dir;
    const auto file = dir / "big.ini";
    // One line of 4 MiB without any '=', then further down 1 MiB of nothing but '=', so neither
    // the length of a line nor an empty key may stop the search for the section and key behind
    // them.
    std::string text = "[Junk]\n" + std::string(4 << 20, 'x') + "\n[TMainFm]\nTop=1\n";
    text += std::string(1 << 20, '=') + "\nLeft=77";  // a long line, then no final newline
    WriteBytes(file, text);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("TMainFm", "Left", 0), 77);
    ini.WriteInteger("TMainFm", "Left", 78);
    ini.WriteInteger("TMainFm", "Width", 79);
    // Taking off two characters removes the old 77. Replacing leaves the last line without its
    // newline, and appending Width then supplies it, which gives "Left=78", a newline and
    // "Width=79".
    EXPECT_EQ(ReadBytes(file), text.substr(0, text.size() - 2) + "78\nWidth=79\n");
}

// ---- failed writes ----

struct FileState {
    std::string bytes;
    mode_t mode;
    // Tells a file rewritten in place from one replaced by another of the same name, even when the
    // bytes are equal.
    ino_t inode;
    uid_t owner;
    // The defaulted comparison covers every member, so a field added here is checked without
    // further changes.
    bool operator==(const FileState&) const = default;
};

FileState StateOf(const std::filesystem::path& file) {
    struct stat st {};
    // lstat does not follow links, so for a symlink the mode, inode and owner are the link's own.
    // A missing file gives an empty state, and two of those are equal, which is how a file that
    // must not come into being is checked.
    if (::lstat(file.c_str(), &st) != 0) return {};
    return {ReadBytes(file), st.st_mode, st.st_ino, st.st_uid};
}

// One key at a time and batched: the message names the file and why, and the file (when there
// is one) keeps its bytes, mode, inode and owner.
void ExpectWriteFails(const std::filesystem::path& file, const std::string& reason) {
    // Taken once, ahead of both attempts, so the comparison at the end covers the single write and
    // the batch together.
    const FileState before = StateOf(file);
    try {
        TIniFile(file).WriteInteger("TMainFm", "Left", 1);
        // This records the failure without leaving the function, so the batched attempt still
        // runs.
        ADD_FAILURE() << "no error writing " << file;
    } catch (const FileWriteError& e) {
        // The fixed words say that the file cannot be written; callers pass only the reason after
        // them. The path is the one handed in, so a symlink is named by its own path and not by
        // that of its target.
        EXPECT_EQ(e.JapaneseMessage(), file.string() + " に書き込めません: " + reason);
    }
    // Three keys in two sections must fail as one: no part of the batch may reach the file.
    TIniUpdate update(file);
    update.WriteInteger("TMainFm", "Top", 1);
    update.WriteInteger("TMainFm", "Left", 2);
    update.WriteInteger("Other", "X", 3);
    try {
        update.Commit();
        ADD_FAILURE() << "no error committing to " << file;
    } catch (const FileWriteError& e) {
        EXPECT_EQ(e.JapaneseMessage(), file.string() + " に書き込めません: " + reason);
    }
    EXPECT_TRUE(StateOf(file) == before) << file;
}

TEST(TIniFileWrite, UnwritablePlacesThrowWithThePath) {
    TempDir dir;
    WriteBytes(dir / "plain", "not a folder");
    // The reason says that something on the way is not a folder, here the regular file named
    // plain.
    ExpectWriteFails(dir / "plain" / "v.ini", "途中にフォルダでないものがあります");  // fails even for root
    // The reason says that the folder does not exist. A save must not create it either, which the
    // listing at the end checks.
    ExpectWriteFails(dir / "missing" / "v.ini", "フォルダがありません");
    std::filesystem::create_directory(dir / "v.ini");
    WriteBytes(dir / "v.ini" / "inside", "x");
    ExpectWriteFails(dir / "v.ini", "同じ名前のフォルダがあります");  // the name is taken by a folder
    EXPECT_EQ(ReadBytes(dir / "v.ini" / "inside"), "x");
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"plain", "v.ini"}));
}

// A file the user may not write is never replaced, though the folder would allow a rename
// over it; nor through a symlink.
TEST(TIniFileWrite, ReadOnlyFileIsNeverReplaced) {
    // Permission bits do not stop root, so the body runs as a user whom they do bind. The
    // assertion on access makes sure of that before any result is relied on.
    testing::RunUnprivileged([] {
        TempDir dir;
        const auto file = dir / "v.ini";
        WriteBytes(file, "; mine\n[TMainFm]\nLeft=5\n");
        ASSERT_EQ(::chmod(file.c_str(), 0444), 0);
        ASSERT_NE(::access(file.c_str(), W_OK), 0) << "permission bits do not bind this user";
        std::filesystem::create_symlink("v.ini", dir / "link.ini");
        ExpectWriteFails(file, "読み取り専用です");
        // The reason is again that the file is read-only: the target's mode decides, although the
        // link itself could be replaced in this folder.
        ExpectWriteFails(dir / "link.ini", "読み取り専用です");
        EXPECT_TRUE(std::filesystem::is_symlink(dir / "link.ini"));
        EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"link.ini", "v.ini"}));
    });
}

// Runs fn with writes beyond `bytes` failing as on a full disk (for root as well).
template <typename Fn>
void WithFileSizeLimit(rlim_t bytes, Fn fn) {
    rlimit saved{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    // A write beyond the limit raises SIGXFSZ, which by default ends the process. With the signal
    // ignored, the write fails with an error that the code under test can report.
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    // Only the soft limit is lowered. An unprivileged process could not raise the hard limit again
    // afterwards.
    small.rlim_cur = bytes;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // fn must return normally. The limit and the signal handling apply to the whole process, and
    // only the lines after this call put them back.
    fn();
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
}

// A folder that takes no new entries leaves no room for the temporary file beside the
// settings file. The user may still change a file they may write, so that one is rewritten
// where it is, shrinking as well as growing; a read-only or missing file fails.
TEST(TIniFileWrite, ReadOnlyFolderRewritesOnlyWritableFilesInPlace) {
    testing::RunUnprivileged([] {
        TempDir dir;
        const auto sub = dir / "ro";
        std::filesystem::create_directory(sub);
        const auto file = sub / "v.ini";
        const std::string old = "; " + std::string(500, 'c') + "\n[TMainFm]\nLeft=5\n";
        WriteBytes(file, old);
        WriteBytes(sub / "ro.ini", "[TMainFm]\nLeft=5\n");
        ASSERT_EQ(::chmod((sub / "ro.ini").c_str(), 0444), 0);
        // Creating, renaming and removing entries needs write permission on the folder, while
        // changing the bytes of an existing file needs it only on the file. Both files therefore
        // have to be made before this call.
        ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
        ASSERT_NE(::access(sub.c_str(), W_OK), 0) << "permission bits do not bind this user";
        const ino_t inode = StateOf(file).inode;

        // The old text is 520 bytes, so a limit of 100 cannot hold the new one. The reason says
        // that the disk has too little space. No finished copy can be renamed into place in this
        // folder, yet the old bytes must still be there afterwards.
        WithFileSizeLimit(100, [&] { ExpectWriteFails(file, "ディスクの空きが足りません"); });
        EXPECT_EQ(ReadBytes(file), old);

        TIniUpdate update(file);
        update.WriteInteger("TMainFm", "Left", -123456);
        update.WriteInteger("TMainFm", "Top", 7);
        update.Commit();
        EXPECT_EQ(ReadBytes(file),
                  UpdateIniFile(old, std::vector<IniWrite>{{"TMainFm", "Left", -123456}, {"TMainFm", "Top", 7}}));
        // Going from -123456 to 1 makes the text 6 bytes shorter, so a rewrite in place has to cut
        // off the old tail, or its last bytes would remain at the end.
        TIniFile(file).WriteInteger("TMainFm", "Left", 1);
        EXPECT_EQ(ReadBytes(file),
                  UpdateIniFile(old, std::vector<IniWrite>{{"TMainFm", "Left", 1}, {"TMainFm", "Top", 7}}));
        // The same inode after both saves shows that the file was rewritten and not replaced.
        EXPECT_EQ(StateOf(file).inode, inode);

        ExpectWriteFails(sub / "ro.ini", "読み取り専用です");
        // The reason here is missing permission to write in the folder, because a file that does
        // not exist yet needs a new entry.
        ExpectWriteFails(sub / "new.ini", "フォルダに書き込む権限がありません");
        EXPECT_EQ(FolderEntries(sub), (std::vector<std::string>{"ro.ini", "v.ini"}));
    });
}

TEST(TIniFileWrite, FullDiskLeavesTheOldFileWhole) {
    TempDir dir;
    const auto file = dir / "v.ini";
    const std::string old = "; " + std::string(500, 'c') + "\n[TMainFm]\nLeft=5\n";
    WriteBytes(file, old);
    // The same limit as in the read-only folder, but here a temporary file can be made beside
    // v.ini. The failed save must remove it again, which the listing below checks.
    WithFileSizeLimit(100, [&] { ExpectWriteFails(file, "ディスクの空きが足りません"); });
    EXPECT_EQ(ReadBytes(file), old);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"v.ini"});
}

// ---- text values ----

TEST(TIniFileStrings, RoundTripBesideIntegersAndRefuseLineBreaks) {
    TempDir dir;
    const auto file = dir / "v.ini";
    WriteBytes(file, "; mine\r\n[TMainFm]\r\nFlange=7\r\n");
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("Export", "Folder", "none"), "none");
    // The value holds a blank, an '=' and a ';'. Only the first '=' on the line separates key from
    // value, and a ';' starts a comment only at the beginning of a line.
    ini.WriteString("Export", "Folder", "/home/a b/カット=1;x");
    EXPECT_EQ(ini.ReadString("export", "FOLDER", ""), "/home/a b/カット=1;x");
    EXPECT_EQ(ini.ReadInteger("TMainFm", "Flange", 0), 7);
    EXPECT_EQ(ReadBytes(file), "; mine\r\n[TMainFm]\r\nFlange=7\r\n[Export]\r\nFolder=/home/a b/カット=1;x\r\n");
    // Values that reading would trim or unquote come back whole.
    for (const char* value : {" lead", "trail ", "\"both\"", "'single'", "", "\"open"}) {
        ini.WriteString("Export", "Folder", value);
        // The default is not empty, so a stored empty text can be told from a key that is missing.
        EXPECT_EQ(ini.ReadString("Export", "Folder", "?"), value);
    }
    // A line break would end the value early and make the rest a line of its own, so the write is
    // refused, for a lone CR as well as for LF.
    for (const char* bad : {"a\nb", "a\rb"}) EXPECT_THROW(ini.WriteString("Export", "Folder", bad), FileWriteError);
    // This is the last value accepted by the loop above, so the refused writes changed nothing.
    EXPECT_EQ(ini.ReadString("Export", "Folder", "?"), "\"open");
}

TEST(TIniFileStrings, KeepTheFilesEncoding) {
    TempDir dir;
    const auto file = dir / "v.ini";
    // The s suffix keeps the NUL bytes that would end a plain literal. An octal escape takes up to
    // three digits, so \0 must not be followed directly by a digit from 0 to 7. The bytes 42 30
    // are U+3042, low byte first.
    WriteBytes(file, "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x42\x30\r\0\n\0"s);  // UTF-16LE: [A] k=あ
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "あ");
    ini.WriteString("A", "k", "か");
    // The new character is U+304B, so only 42 turns into 4B; the mark, the header and the CRLF
    // stay as they were.
    EXPECT_EQ(ReadBytes(file), "\xFF\xFE[\0A\0]\0\r\0\n\0k\0=\0\x4B\x30\r\0\n\0"s);
    EXPECT_EQ(ini.ReadString("A", "k", ""), "か");
}

}  // namespace
}  // namespace vorinth

namespace vorinth {
namespace {

using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

// ---- two programs saving the same file ----

// A window loaded the file, another program saved its own changes, then the window saves all its
// keys: what only the other changed survives, what the window changed wins, and the rest is as the
// window has it.
TEST(TIniUpdateKeepingOthers, KeepsWhatOnlyTheOtherProgramChanged) {
    // Three values meet for each key: the one at load, the one now in the file and the window's
    // own. The window's is written only if it differs from the one at load. With B loaded as 2 and
    // 20 in the file, saving 2 leaves 20, while saving 7 writes 7. A key that the window did not
    // change stays as the other program left it, even if that means it is gone.
    struct Case {
        const char* name;
        const char* atLoad;  // the file when the window read it
        const char* other;   // the file after the other program saved
        int32_t a, b;        // the window's values of A and B at its save
        const char* want;
    };
    // The window loaded A=1 B=2 (or defaults 1 and 2 where the file lacked them).
    const Case cases[] = {
        {"nobody else", "[W]\nA=1\nB=2\n", "[W]\nA=1\nB=2\n", 5, 2, "[W]\nA=5\nB=2\n"},
        {"other changed B", "[W]\nA=1\nB=2\n", "[W]\nA=1\nB=20\n", 5, 2, "[W]\nA=5\nB=20\n"},
        {"both changed B: the window's wins", "[W]\nA=1\nB=2\n", "[W]\nA=1\nB=20\n", 1, 7, "[W]\nA=1\nB=7\n"},
        {"other added B", "[W]\nA=1\n", "[W]\nA=1\nB=30\n", 1, 2, "[W]\nA=1\nB=30\n"},
        {"other removed B", "[W]\nA=1\nB=2\n", "[W]\nA=1\n", 1, 2, "[W]\nA=1\n"},
        {"other rewrote B as it was", "[W]\nA=1\nB=2\n", "; note\n[W]\nA=1\nB=2\n", 4, 2, "; note\n[W]\nA=4\nB=2\n"},
        {"case and quotes of the other", "[W]\nA=1\nB=2\n", "[w]\na=1\nb=\"9\"\n", 1, 2, "[w]\nA=1\nb=\"9\"\n"},
    };
    TempDir dir;
    const auto file = dir / "v.ini";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteBytes(file, c.atLoad);
        const TIniFile loaded(file);
        // Never committed: it only collects the values that the window holds after loading, for
        // Pending to list. Where the file lacks B this is the default 2, so a later save of 2
        // counts as unchanged and the other program's 30 survives.
        TIniUpdate asLoaded(file);
        asLoaded.WriteInteger("W", "A", loaded.ReadInteger("W", "A", 1));
        asLoaded.WriteInteger("W", "B", loaded.ReadInteger("W", "B", 2));
        // Has to be taken while the file still holds the text that was loaded, because the next
        // line overwrites it.
        IniBaseline baseline = TakeIniBaseline(loaded, asLoaded.Pending());
        WriteBytes(file, c.other);
        TIniUpdate save(file);
        save.WriteInteger("W", "A", c.a);
        save.WriteInteger("W", "B", c.b);
        save.CommitKeepingOthers(baseline);
        EXPECT_EQ(ReadBytes(file), c.want);
    }
}

// The baseline moves on with each save: a value the window wrote is its own from then on, one it
// kept stays the other program's at the next save too.
TEST(TIniUpdateKeepingOthers, LaterSavesKeepTheSameAnswer) {
    TempDir dir;
    const auto file = dir / "v.ini";
    WriteBytes(file, "[W]\nA=1\nB=2\n");
    IniBaseline baseline;
    {
        const TIniFile loaded(file);
        const IniWrite values[] = {{"W", "A", 1}, {"W", "B", 2}};
        baseline = TakeIniBaseline(loaded, values);
    }
    // The baseline is captured by reference and carried from one save to the next, so the calls
    // below form a sequence and cannot be reordered.
    const auto save = [&](int32_t a, int32_t b) {
        TIniUpdate u(file);
        u.WriteInteger("W", "A", a);
        u.WriteInteger("W", "B", b);
        u.CommitKeepingOthers(baseline);
        return ReadBytes(file);
    };
    WriteBytes(file, "[W]\nA=1\nB=20\n");  // the other program
    // A went from 1 to 3 and is written. B is still the 2 that was loaded, so the other program's
    // 20 stays.
    EXPECT_EQ(save(3, 2), "[W]\nA=3\nB=20\n");
    // If the first save had noted the kept 20 as the window's own B, the 2 passed here would look
    // like a change and overwrite it.
    EXPECT_EQ(save(3, 2), "[W]\nA=3\nB=20\n");
    WriteBytes(file, "[W]\nA=30\nB=20\n");  // the other program again, now over the window's own A
    // The baseline now has A as 3, the value saved before, so a window still holding 3 has changed
    // nothing and 30 stays. Measured against the 1 from loading, 3 would have been written again.
    EXPECT_EQ(save(3, 2), "[W]\nA=30\nB=20\n");
    // 4 differs from the 3 that the window last saved, so this is a change of its own and wins
    // over 30.
    EXPECT_EQ(save(4, 2), "[W]\nA=4\nB=20\n");
}

// Every read of a snapshot answers as the literal scan of the text does.
TEST(IniSnapshot, AnswersAsTheScanOfTheText) {
    // Texts on which a lookup table and a scan could easily disagree: repeated keys, sections
    // repeated in another case, a key ahead of any section, a header without its bracket and a
    // line with no key name.
    const char* const files[] = {
        "[A]\nk=1\nK=2\n[a]\nj=3\n[B]\n k = \" q \" \n",
        "k=0\n[A]\n[A]\nk=1\n",
        "[ A ]\r\nk=\r\n=v\r\n[B\r\nk=5\r\n[]\nk=6\n",
        "\xEF\xBB\xBF[A]\nk='7'\nk=8",
    };
    const char* const names[] = {"A", "a", "B", "", "b"};
    // The empty key meets the line "=v" and the empty section name meets "[]". The key with a
    // leading blank checks that both lookups treat the name asked for in the same way.
    const char* const keys[] = {"k", "K", "j", "", " k"};
    for (const char* text : files)
        for (const char* s : names)
            for (const char* k : keys) {
                const IniSnapshot snapshot(text);
                // The snapshot is given the text with its UTF-8 mark, but the scan expects it
                // without, so the three bytes of the mark are stepped over. Otherwise the first
                // header would not be recognised as one.
                const std::string plain = std::string_view(text).starts_with("\xEF\xBB\xBF") ? text + 3 : text;
                EXPECT_EQ(snapshot.Find(s, k), FindIniValue(plain, s, k)) << text << " [" << s << "] " << k;
            }
}

}  // namespace
}  // namespace vorinth
