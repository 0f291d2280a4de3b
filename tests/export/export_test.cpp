/*
 * Checks that a sheet exported as vector geometry, PNG or SVG agrees with the page the printer
 * would draw. Most tests build an ExportPage and SheetSettings, derive the triangle with
 * ComputeTriangle, run the exporter and compare its output with a reference made by DrawSheet or
 * RenderSheetPage. Those two draw only the printable area, so a comparison against the whole paper
 * first shifts by the left and top margins in pixels and expects white elsewhere. The remaining
 * tests cover page arithmetic, face image widths and the atomic file write; tests that write files
 * do so in a TempDir of their own.
 */
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <algorithm>
#include <cmath>
#include <regex>
#include <string>
#include <vector>

#include "base/atomic_file.h"
#include "export/export_sheet.h"
#include "export/png_writer.h"
#include "export/render_page.h"
#include "export/sheet_geometry.h"
#include "export/svg_writer.h"
#include "sheet/face.h"
#include "sheet/flap.h"
#include "sheet/page.h"
#include "sheet/triangle.h"
#include "tests/export/png_read.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using vorinth::testing::ReadPng;
using vorinth::testing::TempDir;
namespace fs = std::filesystem;

namespace {

// Leaves the printable pixel size at its default; PaperHoldsOnlyThePrintersRows is the test that
// overrides it afterwards.
ExportPage Page(PaperSize paper, PageMargins margins, int32_t dpi) {
    ExportPage p;
    p.Paper = paper;
    p.Margins = margins;
    p.Dpi = dpi;
    return p;
}

TTriangle TriangleOf(const SheetSettings& s) { return ComputeTriangle(s.SideA, s.SideB, s.SideC); }

// The search resumes one character after each hit, so overlapping matches count too: "aa" is found
// twice in "aaa".
size_t Count(const std::string& text, const std::string& what) {
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1)) ++n;
    return n;
}

// The flap corners the printed page draws for a face of the layout, in the layout's own terms.
std::array<TSglPoint, 6> FlapCornersOf(const TTriangle& v, const SheetSettings& s) {
    // Edge i runs from corner i to the next one and fills slots 2i and 2i+1; the third corner
    // passed is the one opposite the edge. For i = 2 that is the edge from v[2] to v[0], with v[1]
    // opposite, in slots 4 and 5.
    std::array<TSglPoint, 6> out;
    for (int i = 0; i < 3; ++i)
        ComputeFlap(v[i], v[(i + 1) % 3], v[(i + 2) % 3], s.FlapWidth, Sgl(s.FlapAngleDeg / 180.0L * Pi), out[2 * i],
                    out[2 * i + 1]);
    return out;
}

struct GeometryCase {
    const char* name;
    SheetSettings settings;
    ExportPage page;
};

// Margins are whole pixels at each resolution, so the only rounding is the printer's own.
const GeometryCase kGeometryCases[] = {
    {"default A4", {}, Page({210, 297}, {}, 150)},
    {"Letter with margins", {}, Page({215.9L, 279.4L}, {6.35L, 4.2333333L, 6.35L, 4.2333333L}, 300)},
    {"scalene A5", {30, 50, 40, 2, 45}, Page({148, 210}, {5.08L, 5.08L, 5.08L, 5.08L}, 200)},
    {"no flaps", {48, 48, 48, 0, 60}, Page({210, 297}, {}, 150)},
    {"obtuse, wide flat flaps, landscape", {20, 60, 45, 15, 10}, Page({297, 210}, {2.54L, 2.54L, 0, 0}, 100)},
};

}  // namespace

// Every face of the vector sheet is a face the page raster draws, corner for corner.
TEST(SheetGeometry, MatchesThePrintedRaster) {
    for (const GeometryCase& c : kGeometryCases) {
        SCOPED_TRACE(c.name);
        const TTriangle tri = TriangleOf(c.settings);
        const SheetGeometry geo = BuildSheetGeometry(c.page, c.settings, tri);
        int32_t printed = 0;
        const PixelBuffer paper = RenderPaper(c.page, c.settings, tri, nullptr, &printed);
        // The faces are paired by index below, so both lists must have the same length and order.
        // The check that printed is above zero keeps an empty sheet from passing with nothing
        // compared.
        ASSERT_EQ(geo.Faces.size(), static_cast<size_t>(printed));
        ASSERT_GT(printed, 0);

        // Where the raster put each corner, from the layout's own walk over a scratch page.
        PixelBuffer scratch(c.page.WidthPx(), c.page.HeightPx());
        TCanvas canvas(&scratch);
        std::vector<SheetFace> drawn;
        // DrawSheet reports each face through the callback. Faces not marked Drawn are dropped,
        // since the geometry is expected to hold just the drawn ones.
        DrawSheet(canvas, c.page.Scale(), c.page.WidthPx(), c.page.HeightPx(), c.settings, tri, nullptr, nullptr,
                  [&](const SheetFace& f) {
                      if (f.Drawn) drawn.push_back(f);
                  });
        ASSERT_EQ(drawn.size(), geo.Faces.size());
        // Pixels per millimetre, about 5.91 at 150 dpi. Vector points are measured from the corner
        // of the paper, raster points from the corner of the printable area, which is why the
        // margins are added to the latter.
        const double k = c.page.Dpi / 25.4;
        const int32_t left = c.page.MarginLeftPx(), top = c.page.MarginTopPx();
        for (size_t i = 0; i < drawn.size(); ++i) {
            const ExportFace& face = geo.Faces[i];
            EXPECT_EQ(face.Turned, drawn[i].Turned);
            const auto flapCorners = FlapCornersOf(drawn[i].Vertices, c.settings);
            std::vector<std::pair<MmPoint, TSglPoint>> pairs;  // vector point, raster point (face coordinates)
            for (int v = 0; v < 3; ++v) pairs.push_back({face.Corners[v], drawn[i].Vertices[v]});
            // With a flap width of 0 there are no flap corners to compare, so the three face
            // corners are the whole check.
            if (c.settings.FlapWidth > 0)
                for (int e = 0; e < 3; ++e)
                    for (int j = 0; j < 2; ++j) pairs.push_back({face.Flaps[e][j], flapCorners[2 * e + j]});
            for (const auto& [mm, local] : pairs) {
                const TDevPoint dev = FaceToDevice(c.page.Scale(), drawn[i].Origin, local);
                const int32_t px = left + dev.X, py = top + dev.Y;
                // Rounding to the nearest pixel moves a coordinate by at most half a pixel; the
                // extra 0.001 absorbs floating-point error.
                EXPECT_LE(std::fabs(mm.x * k - px), 0.5 + 1e-3) << "face " << i;
                EXPECT_LE(std::fabs(mm.y * k - py), 0.5 + 1e-3) << "face " << i;
                // Ties the calculated position to the real raster: an outline passes through the
                // corner, so that pixel of the finished paper has to be black.
                EXPECT_EQ(paper.Get(px, py), clBlack) << "face " << i << " at " << px << "," << py;
            }
        }
    }
}

// The cut contour is the face with its flaps as one outline; its area tells a missing or
// misplaced flap, and every flap stands outside the face at the flap width.
TEST(SheetGeometry, CutContourAndFolds) {
    struct Case {
        SheetSettings s;
    } cases[] = {{{48, 48, 48, 5, 60}},  {{30, 50, 40, 2, 45}},  {{48, 48, 48, 0, 60}},
                 {{60, 50, 70, 10, 90}}, {{10, 12, 14, 15, 10}},  // every flap's sides cross
                 {{40, 40, 12, 8, 30}}};                          // only the short edge's do
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.s.SideA) + "/" + std::to_string(c.s.FlapWidth));
        const SheetGeometry geo = BuildSheetGeometry(Page({210, 297}, {}, 150), c.s, TriangleOf(c.s));
        ASSERT_FALSE(geo.Faces.empty());
        const double sides[3] = {double(c.s.SideA), double(c.s.SideB), double(c.s.SideC)};
        const double half = (sides[0] + sides[1] + sides[2]) / 2;
        // Heron's formula from the three side lengths, independent of the geometry under test.
        // Sides of 48 mm give a half perimeter of 72 and an area of about 997.7 square mm.
        const double triArea = std::sqrt(half * (half - sides[0]) * (half - sides[1]) * (half - sides[2]));
        // The run is how far a slanted flap side moves along the edge while rising to the full
        // width: 5 mm at 60 degrees gives about 2.89 mm. At 90 degrees the tangent is huge but
        // finite in floating point, so the run is practically 0 and the flap a rectangle.
        const double w = c.s.FlapWidth, slope = std::tan(c.s.FlapAngleDeg * M_PI / 180), run = w / slope;
        double expected = triArea;
        size_t points = 3;
        for (double edge : sides) {
            if (w == 0) continue;
            // A trapezoid, or where the slanted sides meet below the flap width, a triangle.
            const bool crossed = 2 * run > edge;
            // In the 40/40/12 case (8 mm, 30 degrees) the run is about 13.9 mm at each end. That
            // fits on the 40 mm edges but crosses on the 12 mm one, leaving a triangle 6 * 0.577 =
            // 3.46 mm high with an area of about 20.8 square mm.
            expected += crossed ? edge * edge / 4 * slope : w * (edge + edge - 2 * run) / 2;
            // A crossed flap adds its single tip to the contour, a trapezoid its two outer
            // corners. Three trapezoids give 9 points, three crossed flaps 6, and the 40/40/12
            // case 3 + 2 + 2 + 1 = 8.
            points += crossed ? 1 : 2;
        }
        for (const ExportFace& f : geo.Faces) {
            const auto& pts = f.CutContour;
            ASSERT_EQ(pts.size(), points);
            double area = 0;
            for (size_t i = 0; i < pts.size(); ++i) {
                const MmPoint a = pts[i], b = pts[(i + 1) % pts.size()];
                // Shoelace sum, twice the signed area. The sign depends on the direction in which
                // the contour runs, so the comparison below takes the absolute value.
                area += double(a.x) * b.y - double(b.x) * a.y;
            }
            EXPECT_NEAR(std::fabs(area) / 2, expected, 0.01 * expected);
            // A sheet without flaps has nothing to fold, so its list of folds must be empty and
            // the loop below does not run.
            ASSERT_EQ(f.Folds.size(), w > 0 ? 3u : 0u);
            for (size_t e = 0; e < f.Folds.size(); ++e) {
                const MmPoint a = f.Corners[e], b = f.Corners[(e + 1) % 3], opp = f.Corners[(e + 2) % 3];
                EXPECT_EQ(f.Folds[e].From, a);
                EXPECT_EQ(f.Folds[e].To, b);
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                // Signed distance of a point from the line through a and b, in mm: the cross
                // product divided by the edge length. Points on opposite sides of the edge get
                // opposite signs.
                auto side = [&](MmPoint p) { return ((b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x)) / len; };
                for (const MmPoint& corner : f.Flaps[e]) {
                    // Holds for crossed flaps as well: Flaps keeps both corners at the full width,
                    // and it is just the cut contour that stops where the sides meet.
                    EXPECT_NEAR(std::fabs(side(corner)), w, 1e-3);
                    // The product is negative exactly when the flap corner and the opposite face
                    // corner lie on different sides of the edge.
                    EXPECT_LT(side(corner) * side(opp), 0) << "flap on the face's own side";
                }
            }
        }
    }
}

// Encodes a small picture, reads the file back and compares size, resolution and each pixel. The
// three channels follow different patterns, so swapped channels or mixed-up rows and columns would
// show.
TEST(Png, ReadsBackWithItsResolution) {
    PixelBuffer pixels(37, 11);
    for (int32_t y = 0; y < 11; ++y)
        for (int32_t x = 0; x < 37; ++x) pixels.Set(x, y, RGB(uint8_t(x * 7), uint8_t(y * 23), uint8_t(x ^ y)));
    TempDir dir;
    // A dpi of 0 means the resolution is not known, and the file must then carry no pHYs chunk.
    // The pixels have to survive whichever compression level is used.
    const struct {
        int32_t dpi;
        int level;
    } cases[] = {{300, 1}, {600, 9}, {0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dpi);
        const fs::path file = dir / ("p" + std::to_string(c.dpi) + ".png");
        vorinth::testing::WriteBytes(file, EncodePng(pixels, c.dpi, c.level));
        const auto png = ReadPng(file);
        ASSERT_EQ(png.Width, 37u);
        ASSERT_EQ(png.Height, 11u);
        EXPECT_EQ(png.HasPhys, c.dpi > 0);
        if (c.dpi > 0) {
            EXPECT_EQ(png.PhysUnit, PNG_RESOLUTION_METER);
            // PNG stores the resolution as whole pixels per metre: 300 / 0.0254 = 11811.02 and 600
            // / 0.0254 = 23622.05, both rounded.
            EXPECT_EQ(png.PpmX, c.dpi == 300 ? 11811u : 23622u);
            EXPECT_EQ(png.PpmY, png.PpmX);
        }
        for (int32_t y = 0; y < 11; ++y)
            for (int32_t x = 0; x < 37; ++x) {
                const uint8_t* p = png.At(x, y);
                ASSERT_EQ(RGB(p[0], p[1], p[2]), pixels.Get(x, y)) << x << "," << y;
            }
    }
}

// The PNG is the paper with the printer's raster at the margins: the page "Print" would draw.
TEST(Png, ExportIsThePrintRasterOnThePaper) {
    TempDir dir;
    const SheetSettings s{30, 50, 40, 4, 50};
    ExportJob job;
    job.File = dir / "sheet.png";
    job.Format = ExportFormat::Png;
    // The page says 600 dpi while PngDpi says 150. The sizes expected below follow from 150, so
    // PngDpi decides the raster of the PNG.
    job.Page = Page({215.9L, 279.4L}, {6.35L, 8.4666667L, 6.35L, 4.2333333L}, 600);
    job.Settings = s;
    job.PngDpi = 150;
    const ExportResult result = ExportSheet(job);
    const auto png = ReadPng(job.File);
    ASSERT_EQ(png.Width, 1275u);   // 8.5 in
    ASSERT_EQ(png.Height, 1650u);  // 11 in
    // 150 / 0.0254 is 5905.5, which rounds up.
    EXPECT_EQ(png.PpmX, 5906u);

    // Left and right margins add up to 12.7 mm, and so do top and bottom. That leaves 8 by 10.5
    // inches, or 1200 by 1575 pixels.
    const int32_t w = MmToPixels(215.9L - 12.7L, 150), h = MmToPixels(279.4L - 12.7L, 150);
    PixelBuffer printed(w, h);
    TCanvas canvas(&printed);
    EXPECT_EQ(RenderSheetPage(canvas, DeviceScale{150, 150}, w, h, s, TriangleOf(s), nullptr), result.Faces);
    // 6.35 mm is 37.5 pixels and rounds up to 38; 8.4666667 mm is 50. The values are written out
    // so that the test does not borrow the exporter's own margin arithmetic.
    const int32_t left = 38, top = 50;  // 6.35 and 8.47 mm at 150 dpi
    int64_t differing = 0, black = 0;
    for (int32_t y = 0; y < static_cast<int32_t>(png.Height); ++y)
        for (int32_t x = 0; x < static_cast<int32_t>(png.Width); ++x) {
            const uint8_t* p = png.At(x, y);
            const TColor got = RGB(p[0], p[1], p[2]);
            const bool inside = x >= left && y >= top && x < left + w && y < top + h;
            const TColor want = inside ? printed.Get(x - left, y - top) : clWhite;
            // Differences are counted and checked once after the loop, so a wrong image gives one
            // failure instead of up to two million.
            differing += got != want;
            black += got == clBlack;
        }
    EXPECT_EQ(differing, 0);
    // Two blank pages would also match, so enough black must be present to show that outlines were
    // drawn.
    EXPECT_GT(black, 1000);
}

// Checks the text of the SVG: the paper size, the three layers, and how many cut paths, folds and
// images it holds for sheets with and without a face image or flaps.
TEST(Svg, DocumentHasThePaperAndTheLayers) {
    const struct {
        SheetSettings s;
        bool image;
    } cases[] = {{{}, false}, {{}, true}, {{48, 48, 48, 0, 60}, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.s.FlapWidth) + (c.image ? " image" : ""));
        const SheetGeometry geo = BuildSheetGeometry(StandInPage(), c.s, TriangleOf(c.s));
        TBitmap image;
        image.SetPixelFormat(TPixelFormat::pf24bit);
        image.SetSize(30, 26);
        const std::string svg = WriteSvg(geo, c.image ? &image : nullptr);
        // The viewBox repeats the paper size in millimetres, so one user unit is 1 mm and
        // coordinates can be written unscaled.
        EXPECT_NE(svg.find("width=\"210mm\" height=\"297mm\" viewBox=\"0 0 210 297\""), std::string::npos);
        // All three layers are expected in each case, so the Fold layer stays in the document even
        // when no flaps leave it without folds.
        for (const char* label : {"Print", "Cut", "Fold"})
            EXPECT_NE(svg.find(std::string("inkscape:groupmode=\"layer\" inkscape:label=\"") + label + "\""),
                      std::string::npos)
                << label;
        EXPECT_EQ(Count(svg, "<path id=\"cut-"), geo.Faces.size());
        // One fold per edge, three per face, or none when the flap width is 0.
        EXPECT_EQ(Count(svg, "class=\"mountain\""), c.s.FlapWidth > 0 ? 3 * geo.Faces.size() : 0u);
        EXPECT_EQ(Count(svg, "data:image/png;base64,"), c.image ? 2u : 0u);  // embedded once, upright and turned
        EXPECT_EQ(Count(svg, "clip-path=\"url(#face-clip-"), c.image ? geo.Faces.size() : 0u);
        // The face image must be embedded as PNG, with no trace of JPEG anywhere in the document.
        EXPECT_EQ(svg.find("jpeg"), std::string::npos);
        EXPECT_EQ(svg.find("jpg"), std::string::npos);
        // Every cut path is one closed subpath.
        const std::regex cut("<path id=\"cut-\\d+\" d=\"M [^\"]*\"");
        for (auto it = std::sregex_iterator(svg.begin(), svg.end(), cut); it != std::sregex_iterator(); ++it) {
            // A second "M " would start another subpath, and a missing " Z" would leave the
            // outline open.
            EXPECT_EQ(Count(it->str(), "M "), 1u);
            EXPECT_EQ(Count(it->str(), " Z\""), 1u);
        }
    }
}

// Covers a successful replacement first, then three targets that cannot be written. After both
// parts the directory must hold just a.svg with its new contents.
TEST(AtomicFile, ReplacesWholeAndLeavesNothingOnFailure) {
    TempDir dir;
    const fs::path file = dir / "a.svg";
    // The old text is longer on purpose: writing over it in place without truncating would leave
    // its tail after "new".
    vorinth::testing::WriteBytes(file, "old contents that are longer than the new");
    WriteFileAtomically(file, "new");
    EXPECT_EQ(vorinth::testing::ReadBytes(file), "new");
    // A single directory entry shows that no temporary file was left beside the target.
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);

    const struct {
        fs::path target;
        const char* reason;
    } failures[] = {
        {dir / "missing" / "b.svg", "No such file or directory"},
        {file / "c.svg", "Not a directory"},
        {dir.path(), "Is a directory"},
    };
    for (const auto& f : failures) {
        try {
            WriteFileAtomically(f.target, "x");
            ADD_FAILURE() << f.target << " was written";
        } catch (const FileWriteError& e) {
            // Reason() is expected to be the system's own error text, while what() must also name
            // the target so the user can tell which file failed.
            EXPECT_EQ(e.Reason(), f.reason);
            EXPECT_NE(std::string(e.what()).find(f.target.string()), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(std::distance(fs::directory_iterator(dir.path()), fs::directory_iterator()), 1);
    EXPECT_EQ(vorinth::testing::ReadBytes(file), "new");
}

// Checks Landscaped, the size in pixels after turning, and the lookup and description of papers by
// size. The four margins differ, so any mix-up between edges shows.
TEST(ExportPage, PapersTurnWithTheirMargins) {
    ExportPage p;
    p.Paper = *NamedPaper("letter");
    p.Margins = PageMargins{1, 2, 3, 4};
    p.Dpi = 100;
    const ExportPage l = Landscaped(p);
    EXPECT_EQ(l.Paper.WidthMm, p.Paper.HeightMm);
    EXPECT_EQ(l.Paper.HeightMm, p.Paper.WidthMm);
    // Turned counter-clockwise: the top edge goes left, the right edge up.
    EXPECT_EQ(l.Margins.Left, 2);
    EXPECT_EQ(l.Margins.Top, 3);
    EXPECT_EQ(l.Margins.Right, 4);
    EXPECT_EQ(l.Margins.Bottom, 1);
    // The turned paper is 279.4 mm wide, and its left and right margins of 2 and 4 mm take 6 of
    // that.
    EXPECT_EQ(l.WidthPx(), MmToPixels(279.4L - 6, 100));
    EXPECT_TRUE(l.Landscape());

    // A paper is recognised whichever way it lies: 297 x 210 is still A4. A size that matches no
    // known paper is described by its measurements.
    const struct {
        PaperSize size;
        const char* described;
    } cases[] = {
        {{297, 210}, "A4"}, {{176, 250}, "B5"}, {{215.9L, 355.6L}, "Legal"}, {{100, 150.5L}, "100 x 150.5 mm"}};
    for (const auto& c : cases) EXPECT_EQ(DescribePaper(c.size), c.described);
    // A name that is not known gives an empty result instead of a default paper, so a caller has
    // to test it before dereferencing.
    EXPECT_FALSE(NamedPaper("A6"));
}

// The layout accepts a corner on the row just below the printable area, which the printer's page
// does not have; the paper must not show it either.
TEST(Png, PaperHoldsOnlyThePrintersRows) {
    const SheetSettings s;
    const TTriangle tri = TriangleOf(s);
    const struct {
        PageMargins margins;
        int32_t left, top;  // in pixels at 100 dpi
    } cases[] = {{{}, 0, 0}, {{2.54L, 0, 0, 0}, 10, 0}, {{2.54L, 5.08L, 2.54L, 0}, 10, 20}};
    for (const auto& c : cases) {
        // Joins both offsets in one number for the trace: 10 and 20 give 1020.
        SCOPED_TRACE(c.left * 100 + c.top);
        ExportPage page = Page({210, 297}, c.margins, 100);
        // The apex row of the first upright faces becomes the row just below the printable area.
        int32_t apexRow = -1;
        // One pixel is enough here, because the page size is passed to DrawSheet separately and
        // only the positions given to the callback are used.
        PixelBuffer scratch(1, 1);
        TCanvas scratchCanvas(&scratch);
        DrawSheet(scratchCanvas, page.Scale(), page.WidthPx(), page.HeightPx(), s, tri, nullptr, nullptr,
                  [&](const SheetFace& f) {
                      // The check for a negative value keeps the first upright face that is drawn;
                      // later faces leave the row alone.
                      if (f.Drawn && !f.Turned && apexRow < 0)
                          apexRow = FaceToDevice(page.Scale(), f.Origin, f.Vertices[2]).Y;
                  });
        ASSERT_GT(apexRow, 0);
        page.PrintableWidthPx = page.WidthPx();
        // Rows count from 0, so a printable height of apexRow ends at row apexRow - 1 and the apex
        // falls just outside. These overrides come after the DrawSheet call above, which needs the
        // full page to find that row.
        page.PrintableHeightPx = apexRow;
        const int32_t w = *page.PrintableWidthPx, h = apexRow;

        int32_t faces = 0;
        const PixelBuffer paper = RenderPaper(page, s, tri, nullptr, &faces);
        PixelBuffer printed(w, h);
        TCanvas canvas(&printed);
        ASSERT_EQ(RenderSheetPage(canvas, page.Scale(), w, h, s, tri, nullptr), faces);
        ASSERT_GT(faces, 0);
        int64_t differing = 0;
        for (int32_t y = 0; y < paper.Height(); ++y)
            for (int32_t x = 0; x < paper.Width(); ++x) {
                // The row at top + h counts as outside and must be white, so an apex pixel leaking
                // onto the paper there is counted as a difference.
                const bool inside = x >= c.left && y >= c.top && x < c.left + w && y < c.top + h;
                differing += paper.Get(x, y) != (inside ? printed.Get(x - c.left, y - c.top) : clWhite);
            }
        EXPECT_EQ(differing, 0);
    }
}

namespace {

// Width and height of each PNG embedded in an SVG, read from its header.
std::vector<std::pair<uint32_t, uint32_t>> EmbeddedPngSizes(const std::string& svg) {
    // Collects one entry per embedded image in document order. The decoder assumes at least 32
    // valid base64 digits after the marker.
    std::vector<std::pair<uint32_t, uint32_t>> sizes;
    const std::string marker = "data:image/png;base64,";
    for (size_t at = svg.find(marker); at != std::string::npos; at = svg.find(marker, at + 1)) {
        // The IHDR's width and height are bytes 16..23 of the file: base64 digits 20..31 hold them.
        static const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
        std::vector<uint8_t> bytes;
        uint32_t buffer = 0;
        int bits = 0;
        // 32 digits of 6 bits make 24 bytes, just enough to reach the end of the height. Decoding
        // starts at the first digit, so the indices in bytes equal offsets in the PNG file.
        for (size_t i = at + marker.size(); i < at + marker.size() + 32; ++i) {
            buffer = buffer << 6 | static_cast<uint32_t>(digits.find(svg[i]));
            bits += 6;
            if (bits >= 8) {
                // Takes the top 8 of the pending bits and keeps the rest. Over four digits the
                // leftover is 6, 4, 2 and 0 bits, so each group yields three bytes. Older bits
                // still in buffer do no harm, as the cast keeps the low 8.
                bits -= 8;
                bytes.push_back(static_cast<uint8_t>(buffer >> bits));
            }
        }
        // PNG stores numbers with the highest byte first: 0, 0, 6, 236 is 6 * 256 + 236 = 1772.
        const auto be = [&](size_t i) {
            return uint32_t{bytes[i]} << 24 | uint32_t{bytes[i + 1]} << 16 | uint32_t{bytes[i + 2]} << 8 | bytes[i + 3];
        };
        sizes.emplace_back(be(16), be(20));
    }
    return sizes;
}

}  // namespace

// Pins down how the width is chosen: 300 pixels per inch rounded up, at least 300 pixels, and
// neither width nor height above 4000. So 200 mm gives 2362.2 and thus 2363, while 12 mm would
// give 142 and is raised to 300. For the 10 x 200 face, a height of 4000 leaves a width of 200, so
// the cap wins over the minimum.
TEST(SvgFaceImage, WidthForPrintResolutionWithinTheCap) {
    const struct {
        Extended w, h;
        int32_t px;
    } cases[] = {
        {200, 173.2L, 2363},                 // 300 px per inch over 200 mm
        {48, 41.6L, 567},    {12, 10, 300},  // never below the sheet's own image
        {10, 200, 200},                      // a tall face: its height keeps to the cap
        {400, 300, 4000},                    // the cap
    };
    for (const auto& c : cases) EXPECT_EQ(FaceImageWidthFor(c.w, c.h), c.px) << static_cast<double>(c.w);
}

// The SVG carries the face image computed at its own width, at least 300 px per inch over the face.
TEST(SvgFaceImage, ComputedAtTheFacesPrintWidth) {
    TempDir dir;
    TBitmap small;
    small.SetSize(kSheetFaceImageWidth, kSheetFaceImageWidth * 7 / 8);
    std::vector<int32_t> asked;
    ExportJob job;
    job.File = dir / "s.svg";
    job.Page = FileStandInPage();
    job.Page.Paper = *NamedPaper("A3");
    job.Settings = SheetSettings{150, 150, 150, 5, 60};
    job.FaceImage = &small;
    // Records each requested width and returns a bitmap of that size. Only the size matters, so
    // the pixels are not painted.
    job.FaceImageAt = [&](int32_t width, TBitmap& image) {
        asked.push_back(width);
        image.SetSize(width, width * 7 / 8);
    };
    ASSERT_GT(ExportSheet(job).Faces, 0);
    // One request serves both embedded copies; the turned one must not cause a second drawing.
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0], 1772);  // 150 mm at 300 px per inch
    const auto sizes = EmbeddedPngSizes(vorinth::testing::ReadBytes(job.File));
    ASSERT_EQ(sizes.size(), 2u);  // upright and turned
    // 1772 * 7 / 8 is 1550 in integer arithmetic, the same truncation as in the callback above.
    EXPECT_EQ(sizes[0], std::make_pair(1772u, 1772u * 7 / 8));

    job.FaceImageAt = nullptr;  // without a way to draw it sharper, the image as given
    ExportSheet(job);
    // The same file is exported again and now holds the small bitmap at its own size, 300 by 300 *
    // 7 / 8 = 262.
    EXPECT_EQ(EmbeddedPngSizes(vorinth::testing::ReadBytes(job.File))[0], std::make_pair(300u, 262u));
}

// The paper drawn in bands of any height is the paper drawn whole, face images and margins included:
// faces that straddle a band's edge come out the same on both sides of it.
TEST(Png, BandsOfAnyHeightGiveThePixelsOfTheWholePage) {
    TBitmap image;
    image.SetSize(kSheetFaceImageWidth, kSheetFaceImageWidth * 7 / 8);
    // The colour changes with both column and row, so a face image shifted by a single row at a
    // band's edge would be noticed. Values above 255 wrap around in the cast.
    for (int32_t y = 0; y < image.Height(); ++y)
        for (int32_t x = 0; x < image.Width(); ++x) image.Pixels().Set(x, y, RGB(uint8_t(x), uint8_t(y * 3), 200));
    const SheetSettings s{30, 50, 40, 4, 50};
    const ExportPage page = Page({148, 210}, {5.08L, 2.54L, 0, 5.08L}, 150);
    const TTriangle tri = TriangleOf(s);
    // The page as "Print" draws it, laid on white paper at the margins: the reference.
    const int32_t w = page.WidthPx(), h = page.HeightPx();
    PixelBuffer printed(w, h);
    TCanvas canvas(&printed);
    ASSERT_GT(RenderSheetPage(canvas, page.Scale(), w, h, s, tri, &image), 0);
    const PaperPixels size = PaperPixelsAt(page, page.Dpi);
    // From one row per band, through a height that cuts faces at odd places, to a single band for
    // the whole paper.
    for (const int32_t rows : {1, 7, 64, 256, size.Height}) {
        SCOPED_TRACE(rows);
        PixelBuffer paper(size.Width, size.Height);
        RenderPaperBands(
            page, page.Dpi, s, tri, &image,
            [&](const PixelBuffer& band, int32_t top, int32_t n) {
                ASSERT_EQ(band.Width(), size.Width);
                // Copies n rows in one block, which needs both buffers to have the same stride;
                // hence the check on the width before it. The last band can have fewer rows than
                // asked for, so n is used and not the requested height.
                std::copy_n(band.Row(0), static_cast<size_t>(n) * static_cast<size_t>(band.Stride()), paper.Row(top));
            },
            rows);
        int64_t differing = 0;
        const int32_t left = page.MarginLeftPx(), top = page.MarginTopPx();
        for (int32_t y = 0; y < size.Height; ++y)
            for (int32_t x = 0; x < size.Width; ++x) {
                // At 150 dpi the left margin is 30 pixels and the top margin 15. The right margin
                // is 0, so faces are also checked up to the paper's edge.
                const bool inside = x >= left && y >= top && x < left + w && y < top + h;
                differing += paper.Get(x, y) != (inside ? printed.Get(x - left, y - top) : clWhite);
            }
        EXPECT_EQ(differing, 0);
    }
}
