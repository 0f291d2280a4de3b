#include "settings/ini_file.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <algorithm>
#include <climits>
#include <optional>
#include <vector>

#include "tests/settings/temp_dir.h"

namespace vorinth {
namespace {

using namespace std::literals;
using testing::ReadBytes;
using testing::TempDir;
using testing::WriteBytes;

std::vector<std::string> FolderEntries(const std::filesystem::path& folder) {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(folder)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
}

// ---- value encoding ----

struct ParseCase {
    const char* text;
    std::optional<int32_t> expected;
};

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
        EXPECT_EQ(ParseIniInteger(c.text), c.expected) << '"' << c.text << '"';
    }
}

// ---- reading ----

struct ReadCase {
    const char* name;
    std::string_view file;
    const char* section;
    const char* key;
    int32_t expected;  // the default is -999
};

TEST(TIniFileRead, FindsKeysOfItsSectionOnly) {
    const ReadCase cases[] = {
        {"plain", "[TMainFm]\nLeft=12\n", "TMainFm", "Left", 12},
        {"hex colour", "[TImageMkFm]\nColor1=0x0000FF\n", "TImageMkFm", "Color1", 255},
        {"dollar hex", "[TImageMkFm]\nColor1=$FF\n", "TImageMkFm", "Color1", 255},
        {"word gives default", "[TImageMkFm]\nColor1=red\n", "TImageMkFm", "Color1", -999},
        {"empty value", "[TMainFm]\nLeft=\n", "TMainFm", "Left", -999},
        {"case of section and key", "[tmainfm]\nLEFT=3\n", "TMainFm", "Left", 3},
        {"blanks around names", "  [ TMainFm ]  \n  Left  =  4  \n", "TMainFm", "Left", 4},
        {"CRLF", "[TMainFm]\r\nLeft=5\r\n", "TMainFm", "Left", 5},
        {"no final newline", "[TMainFm]\nLeft=6", "TMainFm", "Left", 6},
        {"other section", "[TImageMkFm]\nLeft=7\n", "TMainFm", "Left", -999},
        {"key before any section", "Left=8\n[TMainFm]\n", "TMainFm", "Left", -999},
        {"after leaving the section", "[TMainFm]\n[Other]\nLeft=9\n", "TMainFm", "Left", -999},
        {"first line wins", "[TMainFm]\nLeft=1\nLeft=2\n", "TMainFm", "Left", 1},
        {"duplicate section", "[TMainFm]\nTop=1\n[X]\n[TMainFm]\nLeft=10\n", "TMainFm", "Left", 10},
        {"comment is no key", "[TMainFm]\n;Left=11\n", "TMainFm", "Left", -999},
        {"key is a prefix", "[TMainFm]\nLeftX=12\n", "TMainFm", "Left", -999},
        {"section name is a prefix", "[TMainFmX]\nLeft=13\n", "TMainFm", "Left", -999},
        {"value with an equals sign", "[TMainFm]\nLeft=1=2\n", "TMainFm", "Left", -999},
        {"NUL and binary in other lines", "[TMainFm]\nA=\0\xff\n\x01\rLeft=1\nLeft=14\n"sv, "TMainFm",
         "Left", 14},
    };
    TempDir dir;
    const auto file = dir / "v.ini";
    for (const auto& c : cases) {
        WriteBytes(file, std::string(c.file));
        EXPECT_EQ(TIniFile(file).ReadInteger(c.section, c.key, -999), c.expected) << c.name;
    }
}

TEST(TIniFileRead, MissingOrUnreadableFileGivesDefaultsAndCreatesNothing) {
    TempDir dir;
    EXPECT_EQ(TIniFile(dir / "none.ini").ReadInteger("TMainFm", "Left", 200), 200);
    EXPECT_EQ(TIniFile(dir / "no/such/folder.ini").ReadInteger("TMainFm", "Left", 200), 200);
    std::filesystem::create_directory(dir / "folder.ini");
    EXPECT_EQ(TIniFile(dir / "folder.ini").ReadInteger("TMainFm", "Left", 200), 200);
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"folder.ini"});
}

TEST(TIniFileRead, FifoIsNotWaitedFor) {
    TempDir dir;
    const auto fifo = dir / "pipe.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    EXPECT_EQ(TIniFile(fifo).ReadInteger("TMainFm", "Left", 200), 200);
}

// ---- the text transformation behind every write ----

struct SetCase {
    const char* name;
    const char* before;
    const char* section;
    const char* key;
    const char* after;
};

TEST(SetIniValue, ChangesOneLineAndKeepsEveryOtherByte) {
    const SetCase cases[] = {
        {"empty file", "", "TMainFm", "Left", "[TMainFm]\nLeft=1\n"},
        {"replace in place", "; mine\n[TMainFm]\nTop=5\nLeft=2\nWidth=3\n", "TMainFm", "Left",
         "; mine\n[TMainFm]\nTop=5\nLeft=1\nWidth=3\n"},
        {"replace keeps CRLF", "[TMainFm]\r\nLeft=2\r\nTop=3\r\n", "TMainFm", "Left",
         "[TMainFm]\r\nLeft=1\r\nTop=3\r\n"},
        {"replace matches case, writes ours", "[tmainfm]\n  LEFT = 2 \n", "TMainFm", "Left",
         "[tmainfm]\nLeft=1\n"},
        {"replace first of two", "[TMainFm]\nLeft=2\nLeft=3\n", "TMainFm", "Left",
         "[TMainFm]\nLeft=1\nLeft=3\n"},
        {"replace last line without newline", "[TMainFm]\nLeft=2", "TMainFm", "Left",
         "[TMainFm]\nLeft=1"},
        {"append to section before the blank line", "[TMainFm]\nTop=5\n\n[Other]\nX=1\n", "TMainFm",
         "Left", "[TMainFm]\nTop=5\nLeft=1\n\n[Other]\nX=1\n"},
        {"append to bare header", "[TMainFm]\n[Other]\n", "TMainFm", "Left",
         "[TMainFm]\nLeft=1\n[Other]\n"},
        {"append after header without newline", "[TMainFm]", "TMainFm", "Left", "[TMainFm]\nLeft=1\n"},
        {"append after last line without newline", "[TMainFm]\nTop=5", "TMainFm", "Left",
         "[TMainFm]\nTop=5\nLeft=1\n"},
        {"append keeps CRLF", "[TMainFm]\r\nTop=5\r\n", "TMainFm", "Left",
         "[TMainFm]\r\nTop=5\r\nLeft=1\r\n"},
        {"append to the first of duplicate sections", "[TMainFm]\nTop=5\n[TMainFm]\nWidth=6\n",
         "TMainFm", "Left", "[TMainFm]\nTop=5\nLeft=1\n[TMainFm]\nWidth=6\n"},
        {"new section at the end", "; c\n[Other]\nX=1\n", "TMainFm", "Left",
         "; c\n[Other]\nX=1\n[TMainFm]\nLeft=1\n"},
        {"new section, no final newline", "[Other]\r\nX=1", "TMainFm", "Left",
         "[Other]\r\nX=1\r\n[TMainFm]\r\nLeft=1\r\n"},
        {"a key of another section is not ours", "[Other]\nLeft=7\n", "TMainFm", "Left",
         "[Other]\nLeft=7\n[TMainFm]\nLeft=1\n"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(SetIniValue(c.before, c.section, c.key, "1"), c.after) << c.name;
    }
}

// ---- writing files ----

TEST(TIniFileWrite, ReadsBackWhateverTheFileEndsWith) {
    const char* const endings[] = {"", "\n", "\r\n", "[TMainFm", "[TMainFm\r", "[TMainFm]\r", "[TMainFm]\r\r\n",
                                   "[TMainFm]\nLeft=1\r", "[TMainFm]\nLeft", "x\r\r\n[TMainFm]\n\r",
                                   "x\r\n[TMainFm\r", "x\r\n[TMainFm]\r\nLeft=1\r"};
    TempDir dir;
    const auto file = dir / "v.ini";
    for (const char* ending : endings) {
        WriteBytes(file, ending);
        TIniFile ini(file);
        ini.WriteInteger("TMainFm", "Left", 42);
        EXPECT_EQ(ini.ReadInteger("TMainFm", "Left", 0), 42) << '"' << ending << '"';
        ini.WriteInteger("TMainFm", "Top", 43);
        EXPECT_EQ(ini.ReadInteger("TMainFm", "Left", 0), 42) << '"' << ending << '"';
        EXPECT_EQ(ini.ReadInteger("TMainFm", "Top", 0), 43) << '"' << ending << '"';
    }
}

TEST(TIniFileWrite, ClosingTwiceKeepsOneLinePerKey) {
    TempDir dir;
    const auto file = dir / "Vorinth.ini";
    const std::pair<const char*, int32_t> keys[] = {
        {"Top", 107},      {"Left", 200},      {"Width", 611},  {"Height", 566},   {"SideLine1", 48},
        {"SideLine2", 48}, {"SideLine3", 48}, {"Flange", 5}, {"FlangeAng", 60},
    };
    for (int close = 0; close < 2; ++close) {
        TIniFile ini(file);
        for (const auto& [key, value] : keys) ini.WriteInteger("TMainFm", key, value);
    }
    EXPECT_EQ(ReadBytes(file),
              "[TMainFm]\nTop=107\nLeft=200\nWidth=611\nHeight=566\nSideLine1=48\nSideLine2=48\n"
              "SideLine3=48\nFlange=5\nFlangeAng=60\n");
    TIniFile ini(file);
    for (const auto& [key, value] : keys) EXPECT_EQ(ini.ReadInteger("TMainFm", key, -1), value) << key;
    EXPECT_EQ(FolderEntries(dir.path()), std::vector<std::string>{"Vorinth.ini"});
}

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
    ini.WriteInteger("Extra", "X", INT32_MIN);
    EXPECT_EQ(ReadBytes(file),
              "; written by hand\r\n[TImageMkFm]\r\nColor5=255\r\nPtnW=100\r\nColDiv=4\r\n\r\n[tmainfm]\r\n"
              "# old comment\r\nLeft=-20\r\nUnknown=abc\r\nTop=2147483647\r\n[Extra]\r\nX=-2147483648\r\n");
    EXPECT_EQ(ini.ReadInteger("TMAINFM", "top", 0), INT32_MAX);
    EXPECT_EQ(ini.ReadInteger("Extra", "X", 0), INT32_MIN);
}

TEST(TIniFileWrite, KeepsPermissionsAndSymlink) {
    TempDir dir;
    const auto real = dir / "real.ini";
    const auto link = dir / "link.ini";
    WriteBytes(real, "[A]\nB=1\n");
    ASSERT_EQ(::chmod(real.c_str(), 0640), 0);
    std::filesystem::create_symlink("real.ini", link);
    TIniFile(link).WriteInteger("A", "B", 2);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(ReadBytes(real), "[A]\nB=2\n");
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 07777, 0640u);
}

TEST(TIniFileWrite, HugeFileAndLongLines) {
    TempDir dir;
    const auto file = dir / "big.ini";
    std::string text = "[Junk]\n" + std::string(4 << 20, 'x') + "\n[TMainFm]\nTop=1\n";
    text += std::string(1 << 20, '=') + "\nLeft=77";  // a long line, then no final newline
    WriteBytes(file, text);
    TIniFile ini(file);
    EXPECT_EQ(ini.ReadInteger("TMainFm", "Left", 0), 77);
    ini.WriteInteger("TMainFm", "Left", 78);
    ini.WriteInteger("TMainFm", "Width", 79);
    EXPECT_EQ(ReadBytes(file), text.substr(0, text.size() - 2) + "78\nWidth=79\n");
}

// ---- failed writes ----

void ExpectWriteFails(const std::filesystem::path& file) {
    try {
        TIniFile(file).WriteInteger("TMainFm", "Left", 1);
        ADD_FAILURE() << "no error writing " << file;
    } catch (const SettingsWriteError& e) {
        EXPECT_EQ(std::string(e.what()), file.string() + " に書き込めません");
    }
}

TEST(TIniFileWrite, UnwritablePlacesThrowWithThePath) {
    TempDir dir;
    WriteBytes(dir / "plain", "not a folder");
    ExpectWriteFails(dir / "plain" / "v.ini");  // fails even for root
    ExpectWriteFails(dir / "missing" / "v.ini");
    std::filesystem::create_directory(dir / "v.ini");
    WriteBytes(dir / "v.ini" / "inside", "x");
    ExpectWriteFails(dir / "v.ini");  // the name is taken by a folder
    EXPECT_EQ(ReadBytes(dir / "v.ini" / "inside"), "x");
    EXPECT_EQ(FolderEntries(dir.path()), (std::vector<std::string>{"plain", "v.ini"}));
}

TEST(TIniFileWrite, ReadOnlyFolderThrowsAndKeepsTheFile) {
    TempDir dir;
    const auto sub = dir / "ro";
    std::filesystem::create_directory(sub);
    WriteBytes(sub / "v.ini", "[TMainFm]\nLeft=5\n");
    ASSERT_EQ(::chmod(sub.c_str(), 0555), 0);
    if (::access(sub.c_str(), W_OK) == 0) {
        GTEST_SKIP() << "running with rights that ignore permission bits (root)";
    }
    ExpectWriteFails(sub / "v.ini");
    EXPECT_EQ(ReadBytes(sub / "v.ini"), "[TMainFm]\nLeft=5\n");
    EXPECT_EQ(FolderEntries(sub), std::vector<std::string>{"v.ini"});
}

// A full disk: the file-size limit makes write() fail part-way, for root as well.
TEST(TIniFileWrite, FullDiskLeavesTheOldFileWhole) {
    TempDir dir;
    const auto file = dir / "v.ini";
    const std::string old = "; " + std::string(500, 'c') + "\n[TMainFm]\nLeft=5\n";
    WriteBytes(file, old);
    rlimit saved {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = saved;
    small.rlim_cur = 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    ExpectWriteFails(file);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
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
    ini.WriteString("Export", "Folder", "/home/a b/カット=1;x");
    EXPECT_EQ(ini.ReadString("export", "FOLDER", ""), "/home/a b/カット=1;x");
    EXPECT_EQ(ini.ReadInteger("TMainFm", "Flange", 0), 7);
    EXPECT_EQ(ReadBytes(file), "; mine\r\n[TMainFm]\r\nFlange=7\r\n[Export]\r\nFolder=/home/a b/カット=1;x\r\n");
    for (const char* bad : {"a\nb", "a\rb"}) EXPECT_THROW(ini.WriteString("Export", "Folder", bad), SettingsWriteError);
    EXPECT_EQ(ini.ReadString("Export", "Folder", ""), "/home/a b/カット=1;x");
}

}  // namespace
}  // namespace vorinth
