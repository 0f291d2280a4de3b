// Thousands of generated settings files: garbage, binary bytes, long lines, huge and
// negative numbers, missing or repeated sections. The generator knows what every line
// means, so each read has one right answer and each write one right result.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "settings/ini_file.h"
#include "tests/settings/temp_dir.h"

namespace vorinth {
namespace {

constexpr const char* kSection = "TMainFm";
constexpr const char* kKey = "SideLine1";

enum class Kind { OurHeader, OtherHeader, OurKey, OtherKey, Garbage, Blank };

struct GenLine {
    Kind kind;
    std::string text;  // without line ending
    std::optional<int32_t> value;  // for OurKey: what it encodes, nothing when invalid
};

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    std::vector<GenLine> Lines() {
        std::vector<GenLine> lines(Pick(40));
        for (auto& l : lines) l = Line();
        return lines;
    }
    bool Chance(uint32_t percent) { return Pick(100) < percent; }
    int32_t Value() {
        switch (Pick(4)) {
            case 0: return static_cast<int32_t>(rng_());
            case 1: return static_cast<int32_t>(Pick(401)) - 200;
            case 2: return Chance(50) ? INT32_MIN : INT32_MAX;
            default: return static_cast<int32_t>(rng_() & 0xFFFFFF);
        }
    }

private:
    uint32_t Pick(uint32_t n) { return static_cast<uint32_t>(rng_() % n); }

    std::string Blanks() { return std::string(Pick(3), Chance(50) ? ' ' : '\t'); }

    std::string RandomCase(std::string s) {
        for (char& c : s) {
            if (Chance(30)) c = static_cast<char>(std::isupper(c) ? std::tolower(c) : std::toupper(c));
        }
        return s;
    }

    // Bytes that can neither open a section nor form a key; never blank, never ending in CR.
    std::string Binary(size_t length) {
        std::string s;
        while (s.size() < length) {
            const char c = static_cast<char>(Pick(256));
            if (c != '\n' && c != '[' && c != '=') s += c;
        }
        return s + 'g';
    }

    std::string Encode(int32_t v) {
        char buf[40];
        const auto u = static_cast<uint32_t>(v);
        switch (Pick(5)) {
            case 0: std::snprintf(buf, sizeof buf, "0x%X", u); break;
            case 1: std::snprintf(buf, sizeof buf, "0X%08x", u); break;
            case 2: std::snprintf(buf, sizeof buf, "$%x", u); break;
            case 3: std::snprintf(buf, sizeof buf, v >= 0 ? "+%d" : "%d", v); break;
            default: std::snprintf(buf, sizeof buf, "%d", v); break;
        }
        return buf;
    }

    std::string Quoted(const std::string& value) {
        const char q = Chance(50) ? '"' : '\'';
        return q + Blanks() + value + Blanks() + q;
    }

    std::string Invalid() {
        static const char* const words[] = {"",           "red",         "12abc",  "2147483648",
                                            "-2147483649", "0x1FFFFFFFF", "$",      "0x",
                                            "1 2",         "99999999999999999999999", "-", "0xZZ",
                                            "\"12'",      "\"\"",        "'",      "\"1\"2", "''12''"};
        if (Chance(20)) return Binary(Pick(30)) + "z";
        return words[Pick(std::size(words))];
    }

    GenLine Line() {
        switch (Pick(12)) {
            case 0: return {Kind::OurHeader, Blanks() + "[" + Blanks() + RandomCase(kSection) + "]", {}};
            case 1: {
                static const char* const others[] = {"[Other]", "[TMainFmX]", "[TImageMkFm]", "[]", "[TMain Fm]"};
                return {Kind::OtherHeader, others[Pick(std::size(others))], {}};
            }
            case 2:
            case 3:
            case 4: {
                const std::string key = Blanks() + RandomCase(kKey) + Blanks() + "=" + Blanks();
                if (Chance(30)) return {Kind::OurKey, key + Invalid() + Blanks(), std::nullopt};
                const int32_t v = Value();
                return {Kind::OurKey, key + (Chance(15) ? Quoted(Encode(v)) : Encode(v)) + Blanks(), v};
            }
            case 5:
            case 6: {
                static const char* const others[] = {"SideLine10", "SideLine", ";SideLine1", "Left", "Side Line1"};
                return {Kind::OtherKey, std::string(others[Pick(std::size(others))]) + "=" + Encode(Value()), {}};
            }
            case 7: return {Kind::Blank, Blanks(), {}};
            default: return {Kind::Garbage, Binary(Chance(2) ? 1000 + Pick(100000) : Pick(80)), {}};
        }
    }

    std::mt19937 rng_;
};

// What a reader must find: the first key line of the first of our sections; later
// sections of the same name do not count.
struct Expectation {
    std::optional<size_t> keyLine;
    std::optional<int32_t> value;
    std::optional<size_t> insertAt;  // past the last non-blank line of the first of our sections
};

Expectation Expect(const std::vector<GenLine>& lines) {
    Expectation e;
    bool inFirst = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const GenLine& l = lines[i];
        if (l.kind == Kind::OurHeader || l.kind == Kind::OtherHeader) {
            inFirst = l.kind == Kind::OurHeader && !e.insertAt;
            if (inFirst) e.insertAt = i + 1;
            continue;
        }
        if (inFirst && l.kind != Kind::Blank) e.insertAt = i + 1;
        if (inFirst && l.kind == Kind::OurKey && !e.keyLine) {
            e.keyLine = i;
            e.value = l.value;
        }
    }
    return e;
}

std::string Join(const std::vector<GenLine>& lines, const std::string& eol, bool finalEol) {
    std::string text;
    for (size_t i = 0; i < lines.size(); ++i) {
        text += lines[i].text;
        if (i + 1 < lines.size() || finalEol) text += eol;
    }
    return text;
}

// Lines as stored, CR kept; a missing final line end counts as present.
std::vector<std::string> Split(std::string text, const std::string& eol) {
    if (!text.empty() && text.back() != '\n') text += eol;
    std::vector<std::string> out;
    size_t pos = 0;
    for (size_t nl; (nl = text.find('\n', pos)) != std::string::npos; pos = nl + 1) {
        out.push_back(text.substr(pos, nl - pos));
    }
    return out;
}

// A UTF-16LE file with the same text, each byte one unit, and back.
std::string Widen(const std::string& text) {
    std::string bytes = "\xFF\xFE";
    for (const char c : text) {
        bytes += c;
        bytes += '\0';
    }
    return bytes;
}

std::string Narrow(const std::string& bytes) {
    EXPECT_TRUE(bytes.starts_with("\xFF\xFE") && bytes.size() % 2 == 0) << "no longer UTF-16LE";
    std::string text;
    for (size_t i = 2; i + 1 < bytes.size(); i += 2) {
        EXPECT_EQ(bytes[i + 1], '\0') << "unit " << i / 2 - 1 << " changed";
        text += bytes[i];
    }
    return text;
}

TEST(TIniFileRandom, ReadsFindTheEncodedValueAndWritesTouchOneLine) {
    testing::TempDir dir;
    const auto file = dir / "random.ini";
    Generator gen(20260101);
    constexpr int kFiles = 5000;
    int found = 0, invalid = 0, missing = 0, wide = 0;
    for (int n = 0; n < kFiles; ++n) {
        const std::vector<GenLine> lines = gen.Lines();
        const std::string eol = gen.Chance(50) ? "\r\n" : "\n";
        const std::string text = Join(lines, eol, !gen.Chance(20));
        // A file without any line end gets the default one.
        const std::string fileEol = text.find('\n') == std::string::npos ? "\n" : eol;
        const bool utf16 = gen.Chance(25);
        testing::WriteBytes(file, utf16 ? Widen(text) : text);
        const Expectation e = Expect(lines);
        SCOPED_TRACE("file " + std::to_string(n) + (utf16 ? ", UTF-16" : ""));
        wide += utf16;

        TIniFile ini(file);
        const int32_t a = ini.ReadInteger(kSection, kKey, 0x5EED);
        const int32_t b = ini.ReadInteger(kSection, kKey, -0x5EED);
        if (e.value) {
            ++found;
            ASSERT_EQ(a, *e.value);
            ASSERT_EQ(b, *e.value);
        } else {
            ++(e.keyLine ? invalid : missing);
            ASSERT_EQ(a, 0x5EED);
            ASSERT_EQ(b, -0x5EED);
        }

        const int32_t v = gen.Value();
        ini.WriteInteger(kSection, kKey, v);
        ASSERT_EQ(ini.ReadInteger(kSection, kKey, 0), v);
        const std::string cr = fileEol == "\r\n" ? "\r" : "";
        std::vector<std::string> want = Split(text, fileEol);
        const std::string written = std::string(kKey) + "=" + std::to_string(v) + cr;
        if (e.keyLine) {
            want[*e.keyLine] = written;
        } else if (e.insertAt) {
            want.insert(want.begin() + static_cast<std::ptrdiff_t>(*e.insertAt), written);
        } else {
            want.push_back(std::string("[") + kSection + "]" + cr);
            want.push_back(written);
        }
        const std::string after = testing::ReadBytes(file);
        ASSERT_EQ(Split(utf16 ? Narrow(after) : after, fileEol), want);
    }
    // The generator must have produced every situation in bulk, or the test proves little.
    EXPECT_GT(found, kFiles / 10);
    EXPECT_GT(invalid, kFiles / 20);
    EXPECT_GT(missing, kFiles / 20);
    EXPECT_GT(wide, kFiles / 10);
}

}  // namespace
}  // namespace vorinth
