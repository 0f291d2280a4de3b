// Thousands of generated settings files: garbage, binary bytes, long lines, huge and
// negative numbers, missing or repeated sections. The generator knows what every line
// means, so each read has one right answer and each write one right result.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "settings/ini_file.h"
#include "tests/support/temp_dir.h"

namespace vorinth {
namespace {

constexpr const char* kSection = "TMainFm";
constexpr const char* kKey = "SideLine1";

enum class Kind { OurHeader, OtherHeader, OurKey, OtherKey, Garbage, Blank };

struct GenLine {
    Kind kind;
    std::string text;              // without line ending
    std::optional<int32_t> value;  // for OurKey: what it encodes, nothing when invalid
    std::string readsAs;           // for OurKey: the text a string read gives
};

// Characters that mean something elsewhere in a settings file, or at a value's ends.
constexpr std::string_view kSeparators = "=;#[]";

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    std::vector<GenLine> Lines() {
        std::vector<GenLine> lines(Pick(40));
        for (auto& l : lines) l = Line();
        return lines;
    }
    bool Chance(uint32_t percent) { return Pick(100) < percent; }

    // A text value full of separators, quotes and inner blanks; never an integer. With asciiOnly
    // it holds no multi-byte character.
    std::string TextValue(bool asciiOnly) {
        static const char* const pieces[] = {"=", ";", "#", "[", "]", " ",  "\t",      "\"",
                                             "'", "a", "Z", "1", "/", "\\", "フォルダ"};
        std::string s;
        for (uint32_t n = Pick(12); n > 0; --n) s += pieces[Pick(std::size(pieces) - (asciiOnly ? 1 : 0))];
        if (s.find_first_of(kSeparators) == std::string::npos) s += kSeparators[Pick(kSeparators.size())];
        return s;
    }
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

    // Bytes that can neither open a section nor form a key, unless they follow a key's '='; never
    // blank, never ending in CR.
    std::string Binary(size_t length, bool inValue = false) {
        std::string s;
        while (s.size() < length) {
            const char c = static_cast<char>(Pick(256));
            if (c != '\n' && ((c != '[' && c != '=') || inValue)) s += c;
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

    std::string Quoted(const std::string& value, bool blanksInside = true) {
        const char q = Chance(50) ? '"' : '\'';
        return blanksInside ? q + Blanks() + value + Blanks() + q : q + value + q;
    }

    // Not a number: the value as written, and as a string read gives it.
    std::pair<std::string, std::string> Invalid() {
        static const std::pair<const char*, const char*> words[] = {
            {"", ""},
            {"red", "red"},
            {"12abc", "12abc"},
            {"2147483648", "2147483648"},
            {"-2147483649", "-2147483649"},
            {"0x1FFFFFFFF", "0x1FFFFFFFF"},
            {"$", "$"},
            {"0x", "0x"},
            {"1 2", "1 2"},
            {"99999999999999999999999", "99999999999999999999999"},
            {"-", "-"},
            {"0xZZ", "0xZZ"},
            {"\"12'", "\"12'"},
            {"\"\"", ""},
            {"'", "'"},
            {"\"1\"2", "\"1\"2"},
            {"''12''", "'12'"},
            {"1=2", "1=2"},
            {"=5", "=5"},
            {"5;", "5;"},
            {"; 5", "; 5"},
            {"#5", "#5"},
            {"5 # five", "5 # five"},
            {"[5]", "[5]"},
            {"\"[TMainFm]\"", "[TMainFm]"},
            {"SideLine1=5", "SideLine1=5"}};
        if (Chance(20)) {
            const std::string raw = Binary(Pick(30), true) + "z";
            return {raw, raw.substr(raw.find_first_not_of(" \t"))};
        }
        const auto& w = words[Pick(std::size(words))];
        return {w.first, w.second};
    }

    GenLine Line() {
        switch (Pick(12)) {
            case 0: return {Kind::OurHeader, Blanks() + "[" + Blanks() + RandomCase(kSection) + "]", {}, {}};
            case 1: {
                static const char* const others[] = {"[Other]", "[TMainFmX]", "[TImageMkFm]", "[]", "[TMain Fm]"};
                return {Kind::OtherHeader, others[Pick(std::size(others))], {}, {}};
            }
            case 2:
            case 3:
            case 4: {
                const std::string key = Blanks() + RandomCase(kKey) + Blanks() + "=" + Blanks();
                if (Chance(20)) {
                    const auto [raw, readsAs] = Invalid();
                    return {Kind::OurKey, key + raw + Blanks(), std::nullopt, readsAs};
                }
                if (Chance(15)) {
                    // Blanks or quotes at its ends would be lost without quotes around it.
                    const std::string text = TextValue(false);
                    const bool mustQuote =
                        text.find_first_of(" \t\"'") == 0 || text.find_last_of(" \t\"'") == text.size() - 1;
                    return {Kind::OurKey, key + (mustQuote || Chance(30) ? Quoted(text, false) : text) + Blanks(),
                            std::nullopt, text};
                }
                const int32_t v = Value();
                const std::string encoded = Encode(v);
                if (Chance(15)) {
                    const std::string quoted = Quoted(encoded);
                    return {Kind::OurKey, key + quoted + Blanks(), v, quoted.substr(1, quoted.size() - 2)};
                }
                return {Kind::OurKey, key + encoded + Blanks(), v, encoded};
            }
            case 5:
            case 6: {
                static const char* const others[] = {"SideLine10", "SideLine",   ";SideLine1", "#SideLine1",
                                                     "Left",       "Side Line1", "Other"};
                // Another key's value may look like our key.
                const std::string value = Chance(20) ? std::string(kKey) + "=" + Encode(Value()) : Encode(Value());
                return {Kind::OtherKey, std::string(others[Pick(std::size(others))]) + "=" + value, {}, {}};
            }
            case 7: return {Kind::Blank, Blanks(), {}, {}};
            default: return {Kind::Garbage, Binary(Chance(2) ? 1000 + Pick(100000) : Pick(80)), {}, {}};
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

// What a string read of a widened file gives for text: each byte was a unit of its own.
std::string UnitsAsUtf8(const std::string& bytes) {
    std::string s;
    for (const char c : bytes) {
        const auto u = static_cast<uint8_t>(c);
        if (u < 0x80) {
            s += c;
        } else {
            s += static_cast<char>(0xC0 | (u >> 6));
            s += static_cast<char>(0x80 | (u & 0x3F));
        }
    }
    return s;
}

TEST(TIniFileRandom, ReadsFindTheEncodedValueAndWritesTouchOneLine) {
    testing::TempDir dir;
    const auto file = dir / "random.ini";
    Generator gen(20260101);
    constexpr int kFiles = 5000;
    int found = 0, invalid = 0, missing = 0, wide = 0, separators = 0;
    for (int n = 0; n < kFiles; ++n) {
        const std::vector<GenLine> lines = gen.Lines();
        const std::string eol = gen.Chance(50) ? "\r\n" : "\n";
        const std::string text = Join(lines, eol, !gen.Chance(20));
        // A file without any line end gets the default one. One without LF whose CR comes before its
        // last byte (a line of garbage) ends its lines with a bare CR, which a save keeps: its lines
        // are compared with LF for CR.
        const std::string fileEol = text.find('\n') == std::string::npos ? "\n" : eol;
        const bool utf16 = gen.Chance(25);
        const size_t firstCr = text.find('\r');
        const bool bareCr =
            text.find('\n') == std::string::npos && firstCr != std::string::npos && firstCr + 1 < text.size();
        const auto linesOf = [&](std::string bytes) {
            if (utf16) bytes = Narrow(bytes);
            if (bareCr) std::replace(bytes.begin(), bytes.end(), '\r', '\n');
            return Split(bytes, fileEol);
        };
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

        const std::string readsAs = e.keyLine ? lines[*e.keyLine].readsAs : "";
        ASSERT_EQ(ini.ReadString(kSection, kKey, "-"), e.keyLine ? (utf16 ? UnitsAsUtf8(readsAs) : readsAs) : "-");
        separators += readsAs.find_first_of(kSeparators) != std::string::npos;

        const int32_t v = gen.Value();
        ini.WriteInteger(kSection, kKey, v);
        ASSERT_EQ(ini.ReadInteger(kSection, kKey, 0), v);
        const std::string cr = fileEol == "\r\n" ? "\r" : "";
        std::vector<std::string> want = linesOf(utf16 ? Widen(text) : text);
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
        ASSERT_EQ(linesOf(after), want);

        // A text value over it comes back whole from the file, and no other line changes.
        const size_t keyAt = e.keyLine ? *e.keyLine : e.insertAt ? *e.insertAt : want.size() - 1;
        const std::string textValue = gen.TextValue(utf16);
        ini.WriteString(kSection, kKey, textValue);
        const TIniFile reread(file);
        ASSERT_EQ(reread.ReadString(kSection, kKey, "-"), textValue);
        ASSERT_EQ(reread.ReadInteger(kSection, kKey, 0x5EED), 0x5EED);
        const std::string afterText = testing::ReadBytes(file);
        std::vector<std::string> got = linesOf(afterText);
        ASSERT_EQ(got.size(), want.size());
        ASSERT_TRUE(got[keyAt].starts_with(std::string(kKey) + "=")) << got[keyAt];
        got[keyAt] = want[keyAt];
        ASSERT_EQ(got, want);
    }
    // The generator must have produced every situation in bulk, or the test proves little.
    EXPECT_GT(found, kFiles / 10);
    EXPECT_GT(invalid, kFiles / 20);
    EXPECT_GT(missing, kFiles / 20);
    EXPECT_GT(wide, kFiles / 10);
    EXPECT_GT(separators, kFiles / 20);
}

}  // namespace
}  // namespace vorinth
