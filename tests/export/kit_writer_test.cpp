// Kit files read back by their consumers: the SVG parsed as text and folded back up, rasterised by
// rsvg-convert for scale; the PNG by libpng; the PDF by poppler's tools.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "export/kit_writer.h"
#include "polyhedra/kit.h"
#include "polyhedra/solids.h"
#include "sheet/triangle.h"
#include "tests/export/png_read.h"
#include "tests/polyhedra/fold_back.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using vorinth::testing::CheckFoldBack;
using vorinth::testing::PrintedKit;
using vorinth::testing::PrintedSheet;
using vorinth::testing::ReadPng;
using vorinth::testing::TempDir;
namespace fs = std::filesystem;

namespace {

using vorinth::testing::Shell;

std::vector<vorinth::testing::Pt> PathPoints(const std::string& d) {
    std::vector<vorinth::testing::Pt> pts;
    static const std::regex number_pair(R"((-?[0-9.]+),(-?[0-9.]+))");
    for (auto it = std::sregex_iterator(d.begin(), d.end(), number_pair); it != std::sregex_iterator(); ++it)
        pts.push_back({std::stod((*it)[1]), std::stod((*it)[2])});
    return pts;
}

// One sheet as the SVG shows it: faces and flaps of the print layer, the cut layer's paths, the
// fold layer's lines and every text, its box centre found from its baseline, size and turn.
PrintedSheet ReadSvgSheet(const std::string& svg) {
    PrintedSheet sheet;
    static const std::regex face(R"re(<path class="face( mirrored)?" d="([^"]*)")re");
    static const std::regex flap(R"re(<path class="flap" d="([^"]*)")re");
    static const std::regex cut(R"re(<path id="cut-[A-Z]+" d="([^"]*)")re");
    static const std::regex fold(R"re(<path class="mountain" d="([^"]*)")re");
    static const std::regex text(
        R"re(<text class="[a-z]+" x="([-0-9.]+)" y="([-0-9.]+)" font-size="([0-9.]+)"(?: transform="rotate\(([-0-9.]+) [-0-9.]+ [-0-9.]+\)")?>([^<]*)</text>)re");
    const size_t foldLayer = svg.find("<g id=\"fold\"");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), face); it != std::sregex_iterator(); ++it) {
        const auto p = PathPoints((*it)[2]);
        if (p.size() == 3) sheet.Faces.push_back({{p[0], p[1], p[2]}, (*it)[1].matched});
    }
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), flap); it != std::sregex_iterator(); ++it)
        sheet.Flaps.push_back(PathPoints((*it)[1]));
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cut); it != std::sregex_iterator(); ++it)
        sheet.Cuts.push_back(PathPoints((*it)[1]));
    for (auto it = std::sregex_iterator(svg.begin() + static_cast<long>(foldLayer), svg.end(), fold);
         it != std::sregex_iterator(); ++it) {
        const auto p = PathPoints((*it)[1]);
        if (p.size() == 2) sheet.Folds.push_back({p[0], p[1]});
    }
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), text); it != std::sregex_iterator(); ++it) {
        const double x = std::stod((*it)[1]), y = std::stod((*it)[2]), h = std::stod((*it)[3]) * 0.72;
        const double angle = (*it)[4].matched ? std::stod((*it)[4]) * M_PI / 180 : 0;
        // The glyphs' "up" on the y-down page is (sin, -cos).
        sheet.Texts.push_back({(*it)[5], {x + std::sin(angle) * h / 2, y - std::cos(angle) * h / 2}, angle, h});
    }
    return sheet;
}

struct KitCase {
    const char* Name;
    SheetSettings Settings;
    const char* Solid;
    ExportPage Area;
};

class KitSvgReadBack : public ::testing::TestWithParam<KitCase> {};

TEST_P(KitSvgReadBack, FoldsBackFromTheFilesAlone) {
    const KitCase& k = GetParam();
    const auto plan = PlanPolyhedra(k.Settings.SideA, k.Settings.SideB, k.Settings.SideC);
    const Polyhedron* solid = FindSolid(plan, k.Solid);
    ASSERT_NE(solid, nullptr);
    const Kit kit = BuildKit(*solid, k.Settings, k.Area);
    TempDir dir;
    const auto files = WriteKitFiles(kit, dir / "kit.svg", KitFormat::Svg, 300).Files;
    ASSERT_EQ(files.size(), kit.Sheets.size());
    PrintedKit printed = vorinth::testing::PrintedPaperOf(kit);
    for (const fs::path& f : files) {
        const std::string svg = vorinth::testing::ReadBytes(f);
        for (const char* layer : {"inkscape:label=\"Print\"", "inkscape:label=\"Cut\"", "inkscape:label=\"Fold\""})
            EXPECT_NE(svg.find(layer), std::string::npos) << layer;
        printed.Sheets.push_back(ReadSvgSheet(svg));
    }
    const auto problems = CheckFoldBack(printed, *solid, k.Settings.SideA, k.Settings.SideB, k.Settings.SideC);
    std::string all;
    for (const auto& p : problems) all += "\n  " + p;
    EXPECT_TRUE(problems.empty()) << all;
}

INSTANTIATE_TEST_SUITE_P(
    Kits, KitSvgReadBack,
    ::testing::Values(KitCase{"icosahedron_on_a4", {48, 48, 48, 5, 60}, "icosahedron", PageOf({210, 297}, 5)},
                      KitCase{"icosahedron_on_small_sheets", {48, 48, 48, 5, 60}, "icosahedron", PageOf({120, 120}, 5)},
                      KitCase{"scalene_disphenoid", {50, 60, 70, 6, 45}, "disphenoid", PageOf({148, 210}, 4)},
                      KitCase{"obtuse_bipyramid", {30, 30, 50, 5, 60}, "bipyramid-3", PageOf({210, 297}, 5)}),
    [](const ::testing::TestParamInfo<KitCase>& i) { return std::string(i.param.Name); });

const Polyhedron& Solid(const std::vector<Polyhedron>& plan, const char* key) {
    const Polyhedron* s = FindSolid(plan, key);
    if (!s) throw std::runtime_error(std::string("no ") + key);
    return *s;
}

// Where the ink starts and ends, in mm, along rows and columns of a rendering at `dpi`.
struct InkBox {
    double X0 = 1e300, Y0 = 1e300, X1 = -1e300, Y1 = -1e300;
};
InkBox InkOf(const vorinth::testing::DecodedPng& png, int dpi) {
    InkBox b;
    for (uint32_t y = 0; y < png.Height; ++y)
        for (uint32_t x = 0; x < png.Width; ++x)
            if (png.Darkness(x, y) >= 64) {
                b.X0 = std::min(b.X0, x * 25.4 / dpi);
                b.X1 = std::max(b.X1, (x + 1) * 25.4 / dpi);
                b.Y0 = std::min(b.Y0, y * 25.4 / dpi);
                b.Y1 = std::max(b.Y1, (y + 1) * 25.4 / dpi);
            }
    return b;
}

TEST(KitSvg, RsvgDrawsItAtTrueScale) {
    // A tetrahedron without flaps unfolds into one triangle of twice the side: its drawn outline
    // must span exactly what the model says, give or take half the line and a tenth of a millimetre.
    const auto plan = PlanPolyhedra(60, 60, 60);
    const Kit kit = BuildKit(Solid(plan, "tetrahedron"), {60, 60, 60, 0, 60}, PageOf({210, 297}, 10));
    ASSERT_EQ(kit.Pieces, 1);
    TempDir dir;
    const fs::path svg = dir / "t.svg", png = dir / "t.png";
    std::string text = WriteKitSvg(kit, 0);
    // Only the cut layer: the print layer's numbers would widen the ink.
    const size_t print = text.find("<g id=\"print\"");
    const size_t cut = text.find("<g id=\"cut\"");
    text.erase(print, cut - print);
    { std::ofstream(svg) << text; }
    const int dpi = 600;
    Shell("rsvg-convert -d " + std::to_string(dpi) + " -p " + std::to_string(dpi) + " -b white -o '" + png.string() +
          "' '" + svg.string() + "'");
    const auto img = ReadPng(png);
    EXPECT_NEAR(img.Width * 25.4 / dpi, 210, 0.1);
    EXPECT_NEAR(img.Height * 25.4 / dpi, 297, 0.1);
    const InkBox ink = InkOf(img, dpi);
    double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
    for (const KitPoint& p : kit.Sheets[0].Pieces[0].Outline) {
        x0 = std::min(x0, double(p.x)), x1 = std::max(x1, double(p.x));
        y0 = std::min(y0, double(p.y)), y1 = std::max(y1, double(p.y));
    }
    EXPECT_NEAR(ink.X0, x0, 0.1);
    EXPECT_NEAR(ink.X1, x1, 0.1);
    EXPECT_NEAR(ink.Y0, y0, 0.1);
    EXPECT_NEAR(ink.Y1, y1, 0.1);
    // The net of a regular tetrahedron is a regular triangle of side 120: its box is 120 by 103.92,
    // or turned, 103.92 by 120.
    const double w = ink.X1 - ink.X0, h = ink.Y1 - ink.Y0;
    EXPECT_NEAR(std::max(w, h), 120, 0.1 + 0.1);
    EXPECT_NEAR(std::min(w, h), 120 * std::sqrt(3.0) / 2, 0.1 + 0.1);
}

// A pattern whose every pixel inside the triangle is dark: anything white on a face is a seam.
struct DarkPattern {
    TBitmap image;
    KitImage kit;
    explicit DarkPattern(const SheetSettings& st, bool uniform = false) {
        const TTriangle t = ComputeTriangle(st.SideA, st.SideB, st.SideC);
        const int32_t w = 300;
        const auto k = FaceImageCorners(t, w);
        image.SetPixelFormat(TPixelFormat::pf24bit);
        image.SetSize(w, static_cast<int32_t>(std::ceil(std::max({k[0].y, k[1].y, k[2].y}))) + 1);
        PixelBuffer& px = image.Pixels();
        px.Fill(clWhite);
        for (int32_t y = 0; y < px.Height(); ++y)
            for (int32_t x = 0; x < px.Width(); ++x) {
                // Inside by the pixel's centre: the rest stays white, as the face image leaves it.
                const float cx = float(x) + 0.5f, cy = float(y) + 0.5f;
                float s[3];
                for (int i = 0; i < 3; ++i) {
                    const TSglPoint a = k[size_t(i)], b = k[size_t((i + 1) % 3)];
                    s[i] = (b.x - a.x) * (cy - a.y) - (b.y - a.y) * (cx - a.x);
                }
                if ((s[0] >= 0 && s[1] >= 0 && s[2] >= 0) || (s[0] <= 0 && s[1] <= 0 && s[2] <= 0))
                    px.Set(x, y, uniform ? RGB(40, 30, 60) : RGB(uint8_t(40 + x % 50), 30, uint8_t(60 + y % 40)));
            }
        kit = KitImage{&image, k};
    }
};

// Points just inside a face along each of its edges, where a white seam would show.
std::vector<KitPoint> AlongEdges(const KitFace& f, double inset) {
    std::vector<KitPoint> pts;
    const KitPoint c{(f.Corners[0].x + f.Corners[1].x + f.Corners[2].x) / 3,
                     (f.Corners[0].y + f.Corners[1].y + f.Corners[2].y) / 3};
    for (int e = 0; e < 3; ++e) {
        const KitPoint a = f.Corners[size_t(e)], b = f.Corners[size_t((e + 1) % 3)];
        for (double t : {0.15, 0.3, 0.7, 0.85}) {
            const KitPoint p{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t};
            const double dx = double(c.x - p.x), dy = double(c.y - p.y), len = std::hypot(dx, dy);
            pts.push_back({p.x + dx / len * inset, p.y + dy / len * inset});
        }
    }
    return pts;
}

TEST(KitPng, EveryFaceCarriesTheImageToItsEdgesAtTheChosenResolution) {
    const SheetSettings st{50, 60, 70, 5, 60};
    const auto plan = PlanPolyhedra(50, 60, 70);
    const Kit kit = BuildKit(Solid(plan, "disphenoid"), st, PageOf({210, 297}, 5));
    const DarkPattern pattern(st);
    TempDir dir;
    const int dpi = 200;
    const auto files = WriteKitFiles(kit, dir / "kit.png", KitFormat::Png, dpi, &pattern.kit).Files;
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0], dir / "kit.png");
    const auto png = ReadPng(files[0]);
    EXPECT_EQ(png.Width, uint32_t(std::lround(210 / 25.4 * dpi)));
    EXPECT_EQ(png.Height, uint32_t(std::lround(297 / 25.4 * dpi)));
    ASSERT_TRUE(png.HasPhys);
    EXPECT_EQ(png.PpmX, uint32_t(std::lround(dpi / 0.0254)));
    // Fold lines carry a light halo on purpose: the image is checked along the cut edges.
    const auto onFold = [&](const KitPoint& p) {
        for (const KitLine& l : kit.Sheets[0].Folds) {
            const double dx = double(l.To.x - l.From.x), dy = double(l.To.y - l.From.y);
            const double t = std::clamp(
                ((double(p.x - l.From.x)) * dx + double(p.y - l.From.y) * dy) / (dx * dx + dy * dy), 0.0, 1.0);
            if (std::hypot(double(l.From.x) + t * dx - double(p.x), double(l.From.y) + t * dy - double(p.y)) < 0.5)
                return true;
        }
        return false;
    };
    int white = 0, checked = 0;
    for (const KitFace& f : kit.Sheets[0].Faces)
        for (const KitPoint& p : AlongEdges(f, 0.2)) {
            if (onFold(p)) continue;
            const auto x = uint32_t(double(p.x) / 25.4 * dpi), y = uint32_t(double(p.y) / 25.4 * dpi);
            ++checked;
            if (png.Darkness(x, y) < 60) ++white;
        }
    EXPECT_EQ(white, 0) << "of " << checked;
    // Outside every piece the paper stays white.
    EXPECT_EQ(png.Darkness(2, 2), 0);
}

TEST(KitSvg, NoLightSeamWhereTwoPatternedFacesMeet) {
    // rsvg-convert draws the kit of a dark pattern: along every fold between two faces the pixels
    // stay nearly as dark as the faces themselves, between the fold's dashes too.
    const SheetSettings st{48, 48, 48, 5, 60};
    const auto plan = PlanPolyhedra(48, 48, 48);
    const Kit kit = BuildKit(Solid(plan, "octahedron"), st, PageOf({210, 297}, 5));
    const DarkPattern pattern(st, true);
    TempDir dir;
    const fs::path svg = dir / "k.svg", png = dir / "k.png";
    std::string text = WriteKitSvg(kit, 0, &pattern.kit);
    // The fold layer is for cutting machines; its blue would pass for a light line here. The light
    // halo under the dashes is meant to show: it goes too, to see the images meet beneath it.
    const size_t fold = text.find("<g id=\"fold\"");
    text.erase(fold, text.find("</g>", fold) + 4 - fold);
    text = std::regex_replace(text, std::regex("<path class=\"fold-halo\"[^>]*>"), "");
    { std::ofstream(svg) << text; }
    const int dpi = 300;
    Shell("rsvg-convert -d 300 -p 300 -b white -o '" + png.string() + "' '" + svg.string() + "'");
    const auto img = ReadPng(png);
    auto darkness = [&](double x, double y) {
        return img.Darkness(uint32_t(x / 25.4 * dpi), uint32_t(y / 25.4 * dpi));
    };
    const KitFace& f = kit.Sheets[0].Faces[0];
    const double cx = double(f.Corners[0].x + f.Corners[1].x + f.Corners[2].x) / 3,
                 cy = double(f.Corners[0].y + f.Corners[1].y + f.Corners[2].y) / 3;
    const int face = darkness(cx, cy);
    ASSERT_GT(face, 150);
    int hinges = 0;
    for (const KitLine& l : kit.Sheets[0].Folds) {
        // Hinges between two faces only: a flap's hinge has paper on one side.
        bool flap = false;
        for (const KitFlap& fl : kit.Sheets[0].Flaps)
            flap =
                flap ||
                (std::hypot(double(fl.Outline.front().x - l.From.x), double(fl.Outline.front().y - l.From.y)) < 1e-6 &&
                 std::hypot(double(fl.Outline.back().x - l.To.x), double(fl.Outline.back().y - l.To.y)) < 1e-6) ||
                (std::hypot(double(fl.Outline.front().x - l.To.x), double(fl.Outline.front().y - l.To.y)) < 1e-6 &&
                 std::hypot(double(fl.Outline.back().x - l.From.x), double(fl.Outline.back().y - l.From.y)) < 1e-6);
        if (flap) continue;
        ++hinges;
        for (double t = 0.1; t < 0.9; t += 0.01) {
            const double x = double(l.From.x + (l.To.x - l.From.x) * t), y = double(l.From.y + (l.To.y - l.From.y) * t);
            EXPECT_GE(darkness(x, y), face * 8 / 10) << "at " << x << "," << y;
        }
    }
    EXPECT_GT(hinges, 0);
}

TEST(KitSvg, FacesCarryTheImageTurnedWithThem) {
    // Rendered by rsvg-convert: the image's P0 corner colour must sit at every face's P0 corner.
    const SheetSettings st{50, 60, 70, 5, 60};
    const auto plan = PlanPolyhedra(50, 60, 70);
    const Kit kit = BuildKit(Solid(plan, "disphenoid"), st, PageOf({210, 297}, 5));
    TBitmap image;
    const TTriangle t = ComputeTriangle(50, 60, 70);
    const int32_t w = 300;
    const auto k = FaceImageCorners(t, w);
    image.SetPixelFormat(TPixelFormat::pf24bit);
    image.SetSize(w, static_cast<int32_t>(std::ceil(std::max({k[0].y, k[1].y, k[2].y}))) + 1);
    // Each pixel coloured by its nearest corner: red near P0, green near P1, blue near P2.
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) {
            int best = 0;
            double d = 1e300;
            for (int i = 0; i < 3; ++i) {
                const double di = std::hypot(x + 0.5 - k[size_t(i)].x, y + 0.5 - k[size_t(i)].y);
                if (di < d) d = di, best = i;
            }
            image.Pixels().Set(x, y, best == 0 ? RGB(255, 0, 0) : best == 1 ? RGB(0, 255, 0) : RGB(0, 0, 255));
        }
    const KitImage ki{&image, k};
    TempDir dir;
    const fs::path svg = dir / "k.svg", png = dir / "k.png";
    { std::ofstream(svg) << WriteKitSvg(kit, 0, &ki); }
    const int dpi = 150;
    Shell("rsvg-convert -d 150 -p 150 -b white -o '" + png.string() + "' '" + svg.string() + "'");
    const auto img = ReadPng(png);
    for (const KitFace& f : kit.Sheets[0].Faces) {
        const KitPoint c{(f.Corners[0].x + f.Corners[1].x + f.Corners[2].x) / 3,
                         (f.Corners[0].y + f.Corners[1].y + f.Corners[2].y) / 3};
        for (int i = 0; i < 3; ++i) {
            // A fifth of the way from the corner to the centroid.
            const KitPoint p{f.Corners[size_t(i)].x + (c.x - f.Corners[size_t(i)].x) * 0.2L,
                             f.Corners[size_t(i)].y + (c.y - f.Corners[size_t(i)].y) * 0.2L};
            const uint8_t* rgb = img.At(uint32_t(double(p.x) / 25.4 * dpi), uint32_t(double(p.y) / 25.4 * dpi));
            EXPECT_GT(rgb[size_t(i)], 200) << "corner " << i;
            EXPECT_LT(rgb[size_t((i + 1) % 3)], 60) << "corner " << i;
        }
    }
}

TEST(KitPdf, OneTrueScalePageASheetWithTheImageLossless) {
    const SheetSettings st{48, 48, 48, 5, 60};
    const auto plan = PlanPolyhedra(48, 48, 48);
    const Kit kit = BuildKit(Solid(plan, "icosahedron"), st, PageOf({148, 210}, 5));
    ASSERT_GE(kit.Sheets.size(), 2u);
    const DarkPattern pattern(st);
    TempDir dir;
    const auto files = WriteKitFiles(kit, dir / "kit.pdf", KitFormat::Pdf, 300, &pattern.kit).Files;
    ASSERT_EQ(files.size(), 1u);
    const std::string info = Shell("pdfinfo '" + files[0].string() + "'");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Pages:\s+(\d+))"))) << info;
    EXPECT_EQ(std::stoul(m[1]), kit.Sheets.size());
    // 148 x 210 mm in points.
    ASSERT_TRUE(std::regex_search(info, m, std::regex(R"(Page size:\s+([0-9.]+) x ([0-9.]+) pts)"))) << info;
    EXPECT_NEAR(std::stod(m[1]), 148 / 25.4 * 72, 0.01);
    EXPECT_NEAR(std::stod(m[2]), 210 / 25.4 * 72, 0.01);
    const std::string images = Shell("pdfimages -list '" + files[0].string() + "'");
    // One placement a face, each stored as plain deflated pixels: no lossy encoding.
    size_t placements = 0;
    for (const KitSheet& s : kit.Sheets) placements += s.Faces.size();
    std::istringstream rows(images);
    size_t listed = 0;
    for (std::string row; std::getline(rows, row);) {
        std::istringstream cols(row);
        std::vector<std::string> c;
        for (std::string v; cols >> v;) c.push_back(v);
        if (c.size() < 9 || c[2] != "image") continue;
        ++listed;
        EXPECT_EQ(c[8], "image") << row;  // the encoding column: not jpeg, jpx or jbig2
    }
    EXPECT_EQ(listed, placements);
    // Every seam number and each sheet's place, as text a reader finds.
    std::string text;
    for (size_t n = 1; n <= kit.Sheets.size(); ++n)
        text += Shell("pdftotext -raw -f " + std::to_string(n) + " -l " + std::to_string(n) + " '" + files[0].string() +
                      "' -");
    std::set<std::string> words;
    std::istringstream in(text);
    // A seam between pieces reads "12·C": its number is the word's start.
    for (std::string w; in >> w;) words.insert(w.substr(0, w.find("\xC2\xB7")));
    for (int32_t s = 1; s <= kit.Seams; ++s) EXPECT_TRUE(words.count(std::to_string(s))) << s;
    EXPECT_NE(text.find("1 / " + std::to_string(kit.Sheets.size())), std::string::npos) << text;
}

TEST(KitFiles, OneFileASheetNumberedBeforeTheExtension) {
    EXPECT_EQ(KitFiles("out/kit.svg", KitFormat::Svg, 1), std::vector<fs::path>{"out/kit.svg"});
    EXPECT_EQ(KitFiles("out/kit.svg", KitFormat::Svg, 3),
              (std::vector<fs::path>{"out/kit-1.svg", "out/kit-2.svg", "out/kit-3.svg"}));
    EXPECT_EQ(KitFiles("kit.PNG", KitFormat::Png, 2), (std::vector<fs::path>{"kit-1.PNG", "kit-2.PNG"}));
    EXPECT_EQ(KitFiles("kit.pdf", KitFormat::Pdf, 4), std::vector<fs::path>{"kit.pdf"});
    EXPECT_EQ(KitFormatOf("a.PdF"), KitFormat::Pdf);
    EXPECT_EQ(KitFormatOf("a.DXF"), KitFormat::Dxf);
    EXPECT_EQ(KitFormatOf("a.eps"), std::nullopt);
}

}  // namespace
