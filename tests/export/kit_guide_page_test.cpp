// The kit's guide page as its readers meet it: the PDF's last page through poppler (pdftotext for its
// words, pdftoppm for its pixels), the SVG through rsvg-convert, the PNG through libpng; all three
// the same page.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "export/kit_guide_page.h"
#include "export/kit_writer.h"
#include "export/true_type.h"
#include "polyhedra/kit.h"
#include "polyhedra/kit_labels.h"
#include "polyhedra/solids.h"
#include "tests/export/png_read.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using vorinth::testing::DecodedPng;
using vorinth::testing::ReadPng;
using vorinth::testing::Shell;
using vorinth::testing::ShellQuoted;
using vorinth::testing::TempDir;
namespace fs = std::filesystem;

namespace {

struct GuideCase {
    const char* Name;
    SheetSettings Settings;
    const char* Solid;
    ExportPage Area;
};

// Kits of several pieces, one with mirrored faces, on upright, square, turned and tiny paper.
const GuideCase kCases[] = {
    {"icosahedron_small_square", {48, 48, 48, 5, 60}, "icosahedron", PageOf({120, 120}, 5)},
    {"triakis_icosahedron_a5", {29, 29, 50, 5, 60}, "triakis-icosahedron", PageOf({148, 210}, 5)},
    {"mirrored_disdyakis_a4", {31, 41, 50, 5, 60}, "disdyakis-dodecahedron-50-41-31", PageOf({210, 297}, 5)},
    {"octahedron_landscape", {60, 60, 60, 5, 60}, "octahedron", PageOf({297, 210}, 8)},
    // Small enough that the text shrinks and the pictures take what room is left.
    {"octahedron_tiny_page", {60, 60, 60, 5, 60}, "octahedron", PageOf({100, 90}, 3)},
};

struct Guided {
    Polyhedron Solid;
    Kit Sheets;
    KitGuidePage Guide;
};

Guided Build(const GuideCase& c) {
    const auto plan = PlanPolyhedra(c.Settings.SideA, c.Settings.SideB, c.Settings.SideC);
    const Polyhedron* solid = FindSolid(plan, c.Solid);
    if (!solid) throw std::runtime_error(std::string("no ") + c.Solid);
    Kit kit = BuildKit(*solid, c.Settings, c.Area);
    KitGuidePage guide = BuildKitGuidePage(kit, *solid);
    return {*solid, std::move(kit), std::move(guide)};
}

std::set<std::string> Words(const std::string& text) {
    std::set<std::string> words;
    std::istringstream in(text);
    for (std::string w; in >> w;) words.insert(w);
    return words;
}

bool Inked(const uint8_t* p) { return p[0] < 200 || p[1] < 200 || p[2] < 200; }

class GuidePage : public ::testing::TestWithParam<GuideCase> {};

// The PDF's last page, after every sheet, names every piece and explains the marks, in text a reader
// can search and copy: the Japanese font is embedded, as a subset, with its map back to Unicode.
TEST_P(GuidePage, IsThePdfsLastPageAndReadsAsText) {
    const Guided g = Build(GetParam());
    TempDir dir;
    const fs::path pdf = dir / "kit.pdf";
    const KitWriteResult r = WriteKitFiles(g.Sheets, pdf, KitFormat::Pdf, 300, nullptr, {}, &g.Guide);
    EXPECT_EQ(r.Files, std::vector<fs::path>{pdf});
    EXPECT_FALSE(r.Guide.has_value());
    const std::string info = Shell("pdfinfo " + ShellQuoted(pdf));
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) << info;
    const size_t last = g.Sheets.Sheets.size() + 1;
    EXPECT_EQ(std::stoul(m[1]), last);
    const std::string fonts = Shell("pdffonts " + ShellQuoted(pdf));
    EXPECT_TRUE(
        std::regex_search(fonts, std::regex(R"([A-Z]{6}\+IPAGothic\s+CID TrueType\s+Identity-H\s+yes yes yes)")))
        << fonts;

    const std::string page =
        Shell("pdftotext -f " + std::to_string(last) + " -l " + std::to_string(last) + " " + ShellQuoted(pdf) + " -");
    const std::set<std::string> words = Words(page);
    for (const std::string& letter : OverlayOf(g.Sheets, g.Solid.Faces).Letters)
        EXPECT_TRUE(words.count(letter)) << "piece " << letter << " missing from\n" << page;
    for (const std::string& text :
         {std::string(kGuideCutText), std::string(kGuideFoldText), std::string(kGuideFlapText),
          std::string(kGuideOrderText), g.Solid.Name, "12" + std::string(kOtherPieceSeparator) + "C"})
        EXPECT_NE(page.find(text), std::string::npos) << text << " missing from\n" << page;
    // Every character the page prints comes back out of it.
    const std::u32string out = Utf32(page);
    for (const GuideShape& s : g.Guide.Shapes) {
        if (s.What != GuideShape::Kind::Text) continue;
        for (const char32_t c : Utf32(s.Text)) {
            EXPECT_TRUE(c == U' ' || c == U'\u3000' || out.find(c) != std::u32string::npos)
                << "U+" << std::hex << static_cast<uint32_t>(c) << " of " << s.Text;
        }
    }
    // The sheets themselves say nothing of the guide.
    const std::string sheets = Shell("pdftotext -l " + std::to_string(last - 1) + " " + ShellQuoted(pdf) + " -");
    EXPECT_EQ(sheets.find(kGuideOrderText), std::string::npos);
}

// The guide's three renderings agree: at points well inside the pictures' faces each shows the
// face's colour, the title's glyphs are drawn in each with about as much ink, and no ink leaves the
// printable area.
TEST_P(GuidePage, EveryFormatDrawsTheSamePageInsideThePrintableArea) {
    const GuideCase& c = GetParam();
    const Guided g = Build(c);
    constexpr int kDpi = 100;
    TempDir dir;
    std::map<std::string, DecodedPng> pages;
    {
        WriteKitFiles(g.Sheets, dir / "kit.pdf", KitFormat::Pdf, kDpi, nullptr, {}, &g.Guide);
        const std::string last = std::to_string(g.Sheets.Sheets.size() + 1);
        Shell("pdftoppm -r " + std::to_string(kDpi) + " -png -f " + last + " -l " + last + " -singlefile " +
              ShellQuoted(dir / "kit.pdf") + " " + ShellQuoted(dir / "pdf-guide"));
        pages["pdf"] = ReadPng(dir / "pdf-guide.png");
    }
    {
        const KitWriteResult r = WriteKitFiles(g.Sheets, dir / "kit.svg", KitFormat::Svg, kDpi, nullptr, {}, &g.Guide);
        ASSERT_EQ(r.Guide, dir / "kit-guide.svg");
        Shell("rsvg-convert -d " + std::to_string(kDpi) + " -p " + std::to_string(kDpi) + " -b white -o " +
              ShellQuoted(dir / "svg-guide.png") + " " + ShellQuoted(*r.Guide));
        pages["svg"] = ReadPng(dir / "svg-guide.png");
    }
    {
        const KitWriteResult r = WriteKitFiles(g.Sheets, dir / "kit.png", KitFormat::Png, kDpi, nullptr, {}, &g.Guide);
        ASSERT_EQ(r.Guide, dir / "kit-guide.png");
        pages["png"] = ReadPng(*r.Guide);
        EXPECT_TRUE(pages["png"].HasPhys);
    }
    const Extended k = kDpi / 25.4L;
    const ExportPage& a = c.Area;
    for (const auto& [format, png] : pages) {
        SCOPED_TRACE(format);
        ASSERT_NEAR(png.Width, static_cast<double>(a.Paper.WidthMm * k), 1.0);
        ASSERT_NEAR(png.Height, static_cast<double>(a.Paper.HeightMm * k), 1.0);
        int outside = 0, inked = 0;
        for (uint32_t y = 0; y < png.Height; ++y)
            for (uint32_t x = 0; x < png.Width; ++x) {
                if (!Inked(png.At(x, y))) continue;
                ++inked;
                const double mx = (x + 0.5) / static_cast<double>(k), my = (y + 0.5) / static_cast<double>(k);
                outside += mx < double(a.Margins.Left) || my < double(a.Margins.Top) ||
                           mx > double(a.Paper.WidthMm - a.Margins.Right) ||
                           my > double(a.Paper.HeightMm - a.Margins.Bottom);
            }
        EXPECT_GT(inked, 1000);
        EXPECT_EQ(outside, 0);
    }

    // Boxes of every text, where a sample point would see a letter instead of its face.
    struct Box {
        Extended X0, Y0, X1, Y1;
    };
    std::vector<Box> texts;
    for (const GuideShape& s : g.Guide.Shapes)
        if (s.What == GuideShape::Kind::Text)
            texts.push_back({s.Origin.x - 0.3L, s.Origin.y - s.Size * 0.9L - 0.3L,
                             s.Origin.x + GuideTextWidth(s.Text, s.Size) + 0.3L, s.Origin.y + s.Size * 0.2L + 0.3L});
    int sampled = 0;
    for (const GuideShape& s : g.Guide.Shapes) {
        if (s.What != GuideShape::Kind::Fill || s.Contours[0].size() != 3 || s.Colour == 0xe6e6e6) continue;
        const auto& t = s.Contours[0];
        const Extended la = std::hypot(t[1].x - t[2].x, t[1].y - t[2].y),
                       lb = std::hypot(t[2].x - t[0].x, t[2].y - t[0].y),
                       lc = std::hypot(t[0].x - t[1].x, t[0].y - t[1].y), per = la + lb + lc;
        const Extended area =
            std::abs((t[1].x - t[0].x) * (t[2].y - t[0].y) - (t[2].x - t[0].x) * (t[1].y - t[0].y)) / 2;
        if (2 * area / per < 2) continue;  // room for a point a millimetre and more from every edge
        const KitPoint centre{(la * t[0].x + lb * t[1].x + lc * t[2].x) / per,
                              (la * t[0].y + lb * t[1].y + lc * t[2].y) / per};
        // Toward each corner from the incentre: half way, or a little further where a letter lies there.
        for (const KitPoint& corner : t) {
            const auto covered = [&](KitPoint p) {
                return std::any_of(texts.begin(), texts.end(), [&](const Box& b) {
                    return p.x >= b.X0 && p.x <= b.X1 && p.y >= b.Y0 && p.y <= b.Y1;
                });
            };
            KitPoint p{(centre.x + corner.x) / 2, (centre.y + corner.y) / 2};
            if (covered(p)) p = {centre.x + (corner.x - centre.x) * 0.6L, centre.y + (corner.y - centre.y) * 0.6L};
            if (covered(p)) continue;
            ++sampled;
            for (const auto& [format, png] : pages) {
                const uint8_t* px = png.At(static_cast<uint32_t>(p.x * k), static_cast<uint32_t>(p.y * k));  // RGB
                EXPECT_NEAR(px[0], GetRValue(s.Colour), 12) << format << " at " << double(p.x) << "," << double(p.y);
                EXPECT_NEAR(px[1], GetGValue(s.Colour), 12) << format;
                EXPECT_NEAR(px[2], GetBValue(s.Colour), 12) << format;
            }
        }
    }
    EXPECT_GE(sampled, 8);

    // The title: its glyphs' ink, about the same in each.
    const GuideShape& title = *std::find_if(g.Guide.Shapes.begin(), g.Guide.Shapes.end(),
                                            [](const GuideShape& s) { return s.What == GuideShape::Kind::Text; });
    ASSERT_NE(title.Text.find("組み立てガイド"), std::string::npos);
    std::map<std::string, int> ink;
    const Extended w = GuideTextWidth(title.Text, title.Size);
    for (const auto& [format, png] : pages)
        for (auto y = static_cast<uint32_t>((title.Origin.y - title.Size) * k);
             y < static_cast<uint32_t>((title.Origin.y + title.Size * 0.3L) * k); ++y)
            for (auto x = static_cast<uint32_t>(title.Origin.x * k);
                 x < static_cast<uint32_t>((title.Origin.x + w) * k); ++x)
                ink[format] += png.Darkness(x, y) > 128;
    EXPECT_GT(ink["pdf"], 100);
    for (const char* format : {"svg", "png"}) {
        EXPECT_GT(ink[format], ink["pdf"] * 0.6) << format;
        EXPECT_LT(ink[format], ink["pdf"] * 1.6) << format;
    }
}

INSTANTIATE_TEST_SUITE_P(Kits, GuidePage, ::testing::ValuesIn(kCases),
                         [](const ::testing::TestParamInfo<GuideCase>& i) { return std::string(i.param.Name); });

// Every character the page prints is in the font: none falls back to its empty "missing" glyph.
TEST(GuideFont, HoldsEveryCharacterThePagePrints) {
    const Guided g = Build(kCases[1]);
    const TrueTypeFont& font = GuideFont();
    for (const GuideShape& s : g.Guide.Shapes)
        if (s.What == GuideShape::Kind::Text)
            for (const char32_t c : Utf32(s.Text)) {
                EXPECT_NE(font.GlyphOf(c), 0) << "U+" << std::hex << static_cast<uint32_t>(c) << " in " << s.Text;
                EXPECT_FALSE(font.OutlineOf(font.GlyphOf(c)).empty() && c != U' ' && c != U'\u3000') << s.Text;
            }
    // Only what the page prints keeps its outlines: a small part of the whole font.
    std::set<uint16_t> glyphs;
    for (const char32_t c : Utf32("組み立てABC12")) glyphs.insert(font.GlyphOf(c));
    const std::string subset = font.Subset(glyphs);
    EXPECT_LT(subset.size(), fs::file_size("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf") / 10);
    TempDir dir;
    { std::ofstream(dir / "subset.ttf", std::ios::binary) << subset; }
    const TrueTypeFont back(dir / "subset.ttf");
    EXPECT_EQ(back.GlyphCount(), font.GlyphCount());
    EXPECT_EQ(back.OutlineOf(font.GlyphOf(U'組')).size(), font.OutlineOf(font.GlyphOf(U'組')).size());
    EXPECT_TRUE(back.OutlineOf(font.GlyphOf(U'面')).empty());
}

TEST(GuideFont, AFileThatIsNoFontIsRefusedByName) {
    TempDir dir;
    const std::string font = vorinth::testing::ReadBytes("/usr/share/fonts/opentype/ipafont-gothic/ipag.ttf");
    const struct {
        const char* Name;
        std::string Bytes;
    } cases[] = {{"empty.ttf", ""},
                 {"text.ttf", "not a font at all, but long enough to read a header from"},
                 {"cut.ttf", font.substr(0, 2000)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        vorinth::testing::WriteBytes(dir / c.Name, c.Bytes);
        try {
            TrueTypeFont f(dir / c.Name);
            ADD_FAILURE() << "read as a font";
        } catch (const FontError& e) {
            EXPECT_NE(std::string(e.what()).find(c.Name), std::string::npos) << e.what();
        }
    }
    EXPECT_THROW(TrueTypeFont(dir / "missing.ttf"), FontError);
}

}  // namespace
