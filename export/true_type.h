#pragma once
// Just enough of a TrueType font to print Japanese without a toolkit: glyphs by character, their
// advances, their outlines for a raster, and a subset to embed in a PDF.
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace vorinth {

// A font that is missing or that this reader cannot read.
class FontError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class TrueTypeFont {
public:
    // Throws FontError.
    explicit TrueTypeFont(const std::filesystem::path& file);

    int32_t UnitsPerEm() const { return unitsPerEm_; }
    int32_t GlyphCount() const { return glyphs_; }
    // 0, the font's "missing" glyph, for a character it lacks.
    uint16_t GlyphOf(char32_t c) const;
    int32_t Advance(uint16_t glyph) const;  // font units

    // Closed contours in font units, y up, curves flattened; filled by the nonzero rule.
    struct Point {
        double x = 0, y = 0;
    };
    using Outline = std::vector<std::vector<Point>>;
    const Outline& OutlineOf(uint16_t glyph) const;

    // A font file with the same glyph numbers in which only `glyphs` (and the parts they are built
    // from) keep their outlines: small enough to embed.
    std::string Subset(const std::set<uint16_t>& glyphs) const;

private:
    std::string data_;
    struct Table {
        uint32_t Offset = 0, Length = 0;
    };
    std::map<std::string, Table> tables_;
    int32_t unitsPerEm_ = 1000, glyphs_ = 0, hMetrics_ = 0;
    bool longLoca_ = false;
    std::map<char32_t, uint16_t> cmap_;
    mutable std::map<uint16_t, Outline> outlines_;

    const Table& TableOf(const char* tag) const;
    std::string_view GlyphData(uint16_t glyph) const;
    void ReadCmap();
    void AddOutline(uint16_t glyph, const double m[6], Outline& out, int depth) const;
};

// IPA Gothic, read once per process; throws FontError naming where it was looked for.
const TrueTypeFont& GuideFont();

// UTF-8 to code points; a malformed byte becomes U+FFFD.
std::u32string Utf32(std::string_view utf8);

}  // namespace vorinth
