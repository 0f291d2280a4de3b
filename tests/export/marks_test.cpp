// Registration marks on a sheet: the faces kept out of the marks' corners, and the marks where the
// cut file says, on the PNG's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <set>
#include <stdexcept>
#include <string>
#include <tuple>
#include <vector>

#include "base/numeric.h"
#include "export/export_sheet.h"
#include "export/kit_writer.h"
#include "export/render_page.h"
#include "export/sheet_geometry.h"
#include "polyhedra/kit.h"
#include "polyhedra/solids.h"
#include "sheet/marks.h"
#include "sheet/page.h"
#include "sheet/triangle.h"
#include "tests/export/outer_edges.h"
#include "tests/export/png_read.h"
#include "tests/support/shell.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using namespace vorinth::testing;

namespace {

// Independent of the layout's own test: the contour walked in small steps, and the zone's inner corner
// tested against the contour by the crossing rule.
bool StrictlyInside(double x, double y, const PaperRect& r) {
    constexpr double kHair = 1e-6;
    return x > static_cast<double>(r.X) + kHair && x < static_cast<double>(r.X + r.Width) - kHair &&
           y > static_cast<double>(r.Y) + kHair && y < static_cast<double>(r.Y + r.Height) - kHair;
}

bool ContourEntersZone(const std::vector<MmPoint>& contour, const PaperRect& zone) {
    for (size_t i = 0; i < contour.size(); ++i) {
        const MmPoint a = contour[i], b = contour[(i + 1) % contour.size()];
        const int steps = 1 + static_cast<int>(std::hypot(b.x - a.x, b.y - a.y) / 0.05);
        for (int k = 0; k <= steps; ++k) {
            const double t = static_cast<double>(k) / steps;
            if (StrictlyInside(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), zone)) return true;
        }
    }
    // A zone wholly inside the contour: its centre is inside.
    const double cx = static_cast<double>(zone.X + zone.Width / 2), cy = static_cast<double>(zone.Y + zone.Height / 2);
    bool inside = false;
    for (size_t i = 0, j = contour.size() - 1; i < contour.size(); j = i++) {
        const MmPoint a = contour[i], b = contour[j];
        if ((a.y > cy) != (b.y > cy) && cx < a.x + (cy - a.y) / (b.y - a.y) * (b.x - a.x)) inside = !inside;
    }
    return inside;
}

// What a sheet's faces keep out of, on the paper: the marks' corners and, for faces without flaps
// whose images bleed, those corners grown by the bleed and strips along the printable area's edges.
std::vector<PaperRect> SheetZones(const ExportPage& page, const SheetSettings& st) {
    const auto corners = MarkKeepOut(*page.Marks, page.Paper.WidthMm, page.Paper.HeightMm);
    std::vector<PaperRect> zones(corners.begin(), corners.end());
    if (st.FlapWidth > 0) return zones;
    const Extended r = kMarkBleedReachMm;
    for (PaperRect& z : zones) z = {z.X - r, z.Y - r, z.Width + 2 * r, z.Height + 2 * r};
    const Extended left = page.Margins.Left, top = page.Margins.Top;
    const Extended right = left + page.WidthPx() * 25.4L / page.Dpi, bottom = top + page.HeightPx() * 25.4L / page.Dpi;
    const Extended far = 1e4L;
    zones.push_back({-far, -far, far + left + r, 3 * far});
    zones.push_back({-far, -far, 3 * far, far + top + r});
    zones.push_back({right - r, -far, far + r, 3 * far});
    zones.push_back({-far, bottom - r, 3 * far, far + r});
    return zones;
}

struct Paper {
    const char* name;
    PaperSize size;
    PageMargins margins;
};

// A face image with no white in it.
void Patterned(TBitmap& pattern, int32_t width = kSheetFaceImageWidth, int32_t height = 260) {
    pattern.SetPixelFormat(TPixelFormat::pf24bit);
    pattern.SetSize(width, height);
    for (int32_t y = 0; y < pattern.Height(); ++y)
        for (int32_t x = 0; x < pattern.Width(); ++x)
            pattern.Pixels().Set(x, y, RGB(uint8_t(40 + (x * 7 + y) % 150), uint8_t(y % 180), uint8_t(90 + x % 100)));
}

// Millimetres from (x, y) to the nearest face of the sheet; 0 inside one.
double DistanceToFaces(const SheetGeometry& sheet, double x, double y) {
    double best = 1e300;
    for (const ExportFace& f : sheet.Faces) {
        int sides = 0;
        for (size_t e = 0; e < 3; ++e) {
            const MmPoint a = f.Corners[e], b = f.Corners[(e + 1) % 3];
            const double ex = b.x - a.x, ey = b.y - a.y,
                         t = std::clamp(((x - a.x) * ex + (y - a.y) * ey) / (ex * ex + ey * ey), 0.0, 1.0);
            best = std::min(best, std::hypot(x - a.x - t * ex, y - a.y - t * ey));
            sides += ex * (y - a.y) - ey * (x - a.x) > 0 ? 1 : -1;
        }
        if (sides == 3 || sides == -3) return 0;
    }
    return best;
}

}  // namespace

// Over a table of triangles and papers: with marks no face or flap reaches into a mark's corner (nor,
// without flaps, within the bleed's reach of it or of the printable area's edge), the faces left are
// the same faces in the same places, and only faces that would reach there go.
TEST(SheetMarks, FacesKeepOutOfTheMarksCorners) {
    const SheetSettings triangles[] = {
        {48, 48, 48, 5, 60}, {30, 50, 40, 4, 50}, {20, 60, 45, 6, 40}, {12, 11, 10, 2, 60}, {30, 50, 40, 0, 45},
    };
    const Paper papers[] = {
        {"A4, 5 mm", {210, 297}, {5, 5, 5, 5}},
        {"A5 landscape, uneven", {210, 148}, {3.2L, 4.1L, 6.35L, 9.8L}},
        {"Letter, none", {215.9L, 279.4L}, {0, 0, 0, 0}},
    };
    const MarkOptions marks[] = {{}, {20, 2, 12}};
    int removedOverall = 0;
    for (const SheetSettings& st : triangles)
        for (const Paper& paper : papers)
            for (const MarkOptions& m : marks) {
                SCOPED_TRACE(std::to_string(st.SideA) + "," + std::to_string(st.SideB) + "," +
                             std::to_string(st.SideC) + " flap " + std::to_string(st.FlapWidth) + " on " + paper.name +
                             ", marks " + std::to_string(static_cast<double>(m.SizeMm)));
                ExportPage page;
                page.Paper = paper.size;
                page.Margins = paper.margins;
                const TTriangle t = ComputeTriangle(st.SideA, st.SideB, st.SideC);
                const SheetGeometry plain = BuildSheetGeometry(page, st, t);
                page.Marks = m;
                const SheetGeometry marked = BuildSheetGeometry(page, st, t);
                const std::vector<PaperRect> zones = SheetZones(page, st);
                std::set<std::tuple<int32_t, int32_t, bool>> kept;
                for (const ExportFace& f : marked.Faces) {
                    kept.insert({f.Row, f.Column, f.Turned});
                    for (const PaperRect& z : zones) EXPECT_FALSE(ContourEntersZone(f.CutContour, z));
                }
                ASSERT_LE(marked.Faces.size(), plain.Faces.size());
                for (const ExportFace& f : plain.Faces) {
                    const bool entersZone = std::any_of(zones.begin(), zones.end(), [&](const PaperRect& z) {
                        return ContourEntersZone(f.CutContour, z);
                    });
                    // Only the faces that reach into a corner are left out; every other stays.
                    EXPECT_EQ(kept.count({f.Row, f.Column, f.Turned}) == 0, entersZone)
                        << "row " << f.Row << " column " << f.Column;
                    removedOverall += entersZone;
                }
                for (size_t i = 0, k = 0; i < marked.Faces.size(); ++i) {
                    while (k < plain.Faces.size() &&
                           std::tie(plain.Faces[k].Row, plain.Faces[k].Column, plain.Faces[k].Turned) !=
                               std::tie(marked.Faces[i].Row, marked.Faces[i].Column, marked.Faces[i].Turned))
                        ++k;
                    ASSERT_LT(k, plain.Faces.size());
                    EXPECT_EQ(plain.Faces[k].CutContour, marked.Faces[i].CutContour);
                }
            }
    EXPECT_GT(removedOverall, 0);
}

// The PNG's black pixels in each corner are the mark the cut file describes, to a pixel, at any resolution.
TEST(SheetMarks, PngMarksLieWhereTheCutFileSays) {
    TempDir dir;
    for (const int32_t dpi : {150, 300}) {
        ExportJob job;
        job.Page = FileStandInPage();
        job.Page.Marks = MarkOptions{8, 1, 9.5L};
        job.Settings = {48, 48, 48, 5, 60};
        job.Format = ExportFormat::Png;
        job.PngDpi = dpi;
        job.File = dir / "m.png";
        ExportSheet(job);
        const DecodedPng png = ReadPng(job.File);
        const double k = dpi / 25.4;
        const auto zones = job.Page.KeepOut();
        const auto expected = MarksOnPaper(*job.Page.Marks, 210, 297);
        for (size_t m = 0; m < 3; ++m) {
            SCOPED_TRACE("dpi " + std::to_string(dpi) + ", mark " + std::to_string(m));
            // The dark pixels of the zone: their box, and how many, against the mark's outline.
            const PaperRect& z = zones[m];
            const auto x0 = static_cast<uint32_t>(z.X * k), x1 = static_cast<uint32_t>((z.X + z.Width) * k);
            const auto y0 = static_cast<uint32_t>(z.Y * k), y1 = static_cast<uint32_t>((z.Y + z.Height) * k);
            uint32_t minX = UINT32_MAX, maxX = 0, minY = UINT32_MAX, maxY = 0;
            double dark = 0;
            for (uint32_t y = y0; y < std::min(y1, png.Height); ++y)
                for (uint32_t x = x0; x < std::min(x1, png.Width); ++x)
                    if (png.Darkness(x, y) > 128) {
                        minX = std::min(minX, x), maxX = std::max(maxX, x);
                        minY = std::min(minY, y), maxY = std::max(maxY, y);
                        ++dark;
                    }
            double ex0 = 1e9, ex1 = -1e9, ey0 = 1e9, ey1 = -1e9;
            for (const PaperPoint& p : expected[m].Outline) {
                ex0 = std::min(ex0, p.x), ex1 = std::max(ex1, p.x);
                ey0 = std::min(ey0, p.y), ey1 = std::max(ey1, p.y);
            }
            EXPECT_NEAR(minX, ex0 * k, 1.0);
            EXPECT_NEAR(maxX + 1, ex1 * k, 1.0);
            EXPECT_NEAR(minY, ey0 * k, 1.0);
            EXPECT_NEAR(maxY + 1, ey1 * k, 1.0);
            const double area = m == 0 ? 8.0 * 8 : 2 * 8.0 * 1 - 1;
            EXPECT_NEAR(dark / (k * k), area, 0.1 * area);
        }
    }
}

// The preview shows the marks at its own small scale, where an L's arm is thinner than a pixel: every
// bar of every mark shows, and nothing dark lies away from them.
TEST(SheetMarks, EveryBarShowsOnASmallPreview) {
    ExportPage page = PageOf({210, 297}, 5);
    page.Marks = MarkOptions{};
    for (const float dpi : {20.0f, 33.0f, 40.0f, 51.0f}) {
        SCOPED_TRACE(dpi);
        const DeviceScale scale{dpi, dpi};
        PixelBuffer raster(scale.MmToDevX(static_cast<float>(page.PrintableWidthMm())) + 1,
                           scale.MmToDevY(static_cast<float>(page.PrintableHeightMm())) + 1);
        TCanvas canvas(&raster);
        DrawMarks(canvas, page, scale);
        // Each bar's pixels on the printable area, a pixel more on every side.
        std::vector<TRect> boxes;
        for (const RegistrationMark& mark : MarksOnPaper(*page.Marks, 210, 297))
            for (const PaperRect& bar : mark.Bars) {
                const auto at = [&](Extended mm) { return static_cast<double>((mm - 5) * dpi / 25.4L); };
                boxes.push_back(Rect(static_cast<int32_t>(std::floor(at(bar.X))) - 1,
                                     static_cast<int32_t>(std::floor(at(bar.Y))) - 1,
                                     static_cast<int32_t>(std::ceil(at(bar.X + bar.Width))) + 1,
                                     static_cast<int32_t>(std::ceil(at(bar.Y + bar.Height))) + 1));
            }
        std::vector<int> dark(boxes.size(), 0);
        int astray = 0;
        for (int32_t y = 0; y < raster.Height(); ++y)
            for (int32_t x = 0; x < raster.Width(); ++x) {
                if (raster.Get(x, y) != clBlack) continue;
                bool inBox = false;
                for (size_t i = 0; i < boxes.size(); ++i)
                    if (x >= boxes[i].Left && x <= boxes[i].Right && y >= boxes[i].Top && y <= boxes[i].Bottom) {
                        ++dark[i];
                        inBox = true;
                    }
                astray += !inBox;
            }
        for (size_t i = 0; i < boxes.size(); ++i) EXPECT_GT(dark[i], 0) << "bar " << i;
        EXPECT_EQ(astray, 0);
    }
}

// With marks, a sheet without flaps is cut along its faces' own edges: the outer cut line shifted by
// 1 mm in any direction finds pattern, never the paper, in the PNG, the SVG as rsvg-convert draws it and
// the printed page, and the bleed reaches no further. Without marks the same shift finds the paper.
TEST(SheetMarks, ImagesBleedPastTheOuterCutEdgesOfASheetWithoutFlaps) {
    struct Case {
        const char* name;
        SheetSettings settings;
        ExportPage page;
    };
    ExportPage landscape;
    landscape.Paper = {297, 210};
    landscape.Margins = {3.2L, 4.1L, 6.35L, 9.8L};
    const Case cases[] = {
        {"equilateral on A5", {40, 40, 40, 0, 60}, PageOf({148, 210}, 5)},
        {"scalene on A4 landscape, uneven margins", {30, 50, 40, 0, 45}, landscape},
        {"small faces on A5", {13, 12, 11, 0, 60}, PageOf({148, 210}, 5)},
    };
    constexpr int32_t kDpi = 300;
    const double k = kDpi / 25.4;
    TBitmap pattern;
    Patterned(pattern);
    TempDir dir;
    for (const Case& c : cases)
        for (const bool marks : {true, false}) {
            ExportPage page = c.page;
            page.Dpi = kDpi;
            if (marks) page.Marks = MarkOptions{8, 1, 10};
            const TTriangle t = ComputeTriangle(c.settings.SideA, c.settings.SideB, c.settings.SideC);
            const SheetGeometry sheet = BuildSheetGeometry(page, c.settings, t);
            const auto outer = OuterEdges(sheet);
            ASSERT_FALSE(outer.empty());

            ExportJob job;
            job.Page = page;
            job.Settings = c.settings;
            job.FaceImage = &pattern;
            job.Format = ExportFormat::Png;
            job.File = dir / "sheet.png";
            ExportSheet(job);
            const DecodedPng png = ReadPng(job.File);
            job.Format = ExportFormat::Svg;
            job.File = dir / "sheet.svg";
            ExportSheet(job);
            const auto rsvg = dir / "sheet-svg.png";
            Shell("rsvg-convert -d " + std::to_string(kDpi) + " -p " + std::to_string(kDpi) + " -b white -o " +
                  ShellQuoted(rsvg) + " " + ShellQuoted(job.File));
            const DecodedPng svg = ReadPng(rsvg);
            // The printer's page: the printable area alone.
            PixelBuffer printed(page.WidthPx(), page.HeightPx());
            TCanvas canvas(&printed);
            ASSERT_EQ(RenderSheetPage(canvas, page.Scale(), page.WidthPx(), page.HeightPx(), c.settings, t, &pattern,
                                      SheetMarkingOf(page, c.settings.FlapWidth)),
                      static_cast<int32_t>(sheet.Faces.size()));

            const auto white = [](const DecodedPng& p, int32_t x, int32_t y) {
                if (x < 0 || y < 0 || x >= static_cast<int32_t>(p.Width) || y >= static_cast<int32_t>(p.Height))
                    return true;
                const uint8_t* px = p.At(static_cast<uint32_t>(x), static_cast<uint32_t>(y));
                return px[0] > 245 && px[1] > 245 && px[2] > 245;
            };
            struct Output {
                const char* name;
                int white = 0, looked = 0;
            };
            Output outputs[] = {{"PNG"}, {"SVG"}, {"print"}};
            ForEachPointAMillimetreOff(outer, [&](double x, double y) {
                const auto px = static_cast<int32_t>(std::floor(x * k)), py = static_cast<int32_t>(std::floor(y * k));
                const int32_t ax = px - page.MarginLeftPx(), ay = py - page.MarginTopPx();
                const bool onPrint = printed.Contains(ax, ay);
                const bool found[] = {white(png, px, py), white(svg, px, py),
                                      !onPrint || printed.Get(ax, ay) == clWhite};
                for (size_t o = 0; o < 3; ++o) {
                    ++outputs[o].looked;
                    outputs[o].white += found[o];
                }
            });
            // And no further: a point a little beyond the bleed's reach from every face is paper.
            int beyond = 0, inked[3] = {0, 0, 0};
            for (const auto& [a, b] : outer) {
                const ExportFace* own = nullptr;
                for (const ExportFace& f : sheet.Faces)
                    for (size_t e = 0; e < 3; ++e)
                        if (f.Corners[e] == a && f.Corners[(e + 1) % 3] == b) own = &f;
                ASSERT_NE(own, nullptr);
                const double len = std::hypot(b.x - a.x, b.y - a.y);
                double nx = (b.y - a.y) / len, ny = -(b.x - a.x) / len;
                const MmPoint centre{(own->Corners[0].x + own->Corners[1].x + own->Corners[2].x) / 3,
                                     (own->Corners[0].y + own->Corners[1].y + own->Corners[2].y) / 3};
                if (nx * (centre.x - a.x) + ny * (centre.y - a.y) > 0) nx = -nx, ny = -ny;
                for (int s = 1; s < 10; ++s) {
                    const double x = a.x + (b.x - a.x) * s / 10 + nx * 1.6, y = a.y + (b.y - a.y) * s / 10 + ny * 1.6;
                    if (DistanceToFaces(sheet, x, y) < 1.5) continue;
                    ++beyond;
                    const auto px = static_cast<int32_t>(std::floor(x * k)),
                               py = static_cast<int32_t>(std::floor(y * k));
                    const int32_t ax = px - page.MarginLeftPx(), ay = py - page.MarginTopPx();
                    inked[0] += !white(png, px, py);
                    inked[1] += !white(svg, px, py);
                    inked[2] += printed.Contains(ax, ay) && printed.Get(ax, ay) != clWhite;
                }
            }
            for (size_t o = 0; o < 3; ++o) {
                const Output& out = outputs[o];
                SCOPED_TRACE(std::string(c.name) + ", " + out.name + (marks ? ", marks" : ", no marks"));
                if (marks) EXPECT_EQ(out.white, 0) << "of " << out.looked;
                else EXPECT_GT(out.white, out.looked / 10) << "of " << out.looked;
                EXPECT_GT(beyond, 0);
                EXPECT_EQ(inked[o], 0) << "of " << beyond << " points beyond the bleed";
            }
        }
}

namespace {

const Polyhedron& Solid(const std::vector<Polyhedron>& plan, const char* key) {
    const Polyhedron* solid = FindSolid(plan, key);
    if (!solid) throw std::runtime_error(std::string("no solid ") + key);
    return *solid;
}

std::vector<MmPoint> Mm(const std::vector<KitPoint>& points) {
    std::vector<MmPoint> out;
    for (const KitPoint& p : points) out.push_back({static_cast<double>(p.x), static_cast<double>(p.y)});
    return out;
}

}  // namespace

// Kits over a table of solids and papers: no face, flap or sheet number reaches into a mark's corner,
// and every face still has its place.
TEST(KitMarks, PiecesKeepOutOfTheMarksCorners) {
    struct Case {
        const char* name;
        SheetSettings settings;
        const char* solid;
        ExportPage page;
        MarkOptions marks;
    };
    ExportPage a5Landscape = PageOf({210, 148});
    a5Landscape.Margins = {3.2L, 4.1L, 6.35L, 9.8L};
    const Case cases[] = {
        {"icosahedron on A4", {48, 48, 48, 5, 60}, "icosahedron", PageOf({210, 297}, 5), {}},
        {"small icosahedron, large marks, on A5",
         {30, 30, 30, 5, 60},
         "icosahedron",
         PageOf({148, 210}, 5),
         {20, 2, 12}},
        {"scalene disphenoid on A5 landscape, uneven margins", {50, 60, 70, 6, 45}, "disphenoid", a5Landscape, {}},
        {"octahedron without flaps on Letter", {40, 40, 40, 0, 60}, "octahedron", PageOf({215.9L, 279.4L}), {}},
        {"large tetrahedron on A4", {140, 140, 140, 5, 60}, "tetrahedron", PageOf({210, 297}, 5), {}},
        // Pieces on many sheets, packed up to the corners on the right and at the bottom.
        {"icosahedron on small sheets", {48, 48, 48, 5, 60}, "icosahedron", PageOf({120, 120}, 5), {5, 0.5L, 5}},
        {"octahedron in many pieces on A5", {70, 70, 70, 5, 60}, "octahedron", PageOf({148, 210}, 5), {}},
        {"icosahedron of large faces on A4", {60, 60, 60, 8, 60}, "icosahedron", PageOf({210, 297}, 5), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto plan = PlanPolyhedra(c.settings.SideA, c.settings.SideB, c.settings.SideC);
        const Polyhedron& solid = Solid(plan, c.solid);
        ExportPage page = c.page;
        page.Marks = c.marks;
        const Kit plain = BuildKit(solid, c.settings, c.page), kit = BuildKit(solid, c.settings, page);
        EXPECT_GE(kit.Sheets.size(), plain.Sheets.size());
        const auto zones = MarkKeepOut(c.marks, page.Paper.WidthMm, page.Paper.HeightMm);
        size_t faces = 0;
        for (const KitSheet& sheet : kit.Sheets) {
            faces += sheet.Faces.size();
            for (const PaperRect& z : zones) {
                for (const KitFace& f : sheet.Faces)
                    EXPECT_FALSE(ContourEntersZone(Mm({f.Corners.begin(), f.Corners.end()}), z));
                for (const KitFlap& f : sheet.Flaps) EXPECT_FALSE(ContourEntersZone(Mm(f.Outline), z));
                for (const KitPiece& p : sheet.Pieces) EXPECT_FALSE(ContourEntersZone(Mm(p.Outline), z));
                for (const KitLabel& l : sheet.Labels)
                    if (l.Kind == KitLabelKind::Sheet) {
                        EXPECT_FALSE(
                            StrictlyInside(static_cast<double>(l.Centre.x), static_cast<double>(l.Centre.y), z))
                            << l.Text;
                    }
            }
        }
        EXPECT_EQ(faces, static_cast<size_t>(solid.Faces));
    }
    // A face that fits the page, but not beside the marks: no kit, and FaceFitsArea says so first.
    ExportPage tight = PageOf({148, 210}, 5);
    const SheetSettings big{140, 140, 140, 5, 60};
    EXPECT_TRUE(FaceFitsArea(big, tight));
    tight.Marks = MarkOptions{20, 1, 10};
    EXPECT_FALSE(FaceFitsArea(big, tight));
    EXPECT_THROW(BuildKit(Solid(PlanPolyhedra(140, 140, 140), "tetrahedron"), big, tight), KitError);
}

// With marks, every face's image bleeds past each cut edge without a flap: the cut contour shifted by
// 1 mm in any direction finds pattern, never the paper, on the whole sheet and on the printer's page,
// which ends at the printable area. Labels and folds are left off the fixture, as
// their white halos are print, not paper.
TEST(KitMarks, ImagesBleedPastEveryCutEdgeWithoutAFlap) {
    // A pattern with no white in it, as tall as the triangle lies in it.
    const auto patterned = [](const TTriangle& t, TBitmap& pattern) {
        const auto corners = FaceImageCorners(t, 400);
        float height = 0;
        for (const TSglPoint& p : corners) height = std::max(height, p.y);
        Patterned(pattern, 400, static_cast<int32_t>(std::ceil(height)) + 1);
        return KitImage{&pattern, corners};
    };
    struct Case {
        const char* name;
        SheetSettings settings;
        const char* solid;
        ExportPage page;
    };
    const Case cases[] = {
        {"icosahedron on A4", {48, 48, 48, 5, 60}, "icosahedron", PageOf({210, 297}, 5)},
        {"scalene disphenoid on A5", {50, 60, 70, 6, 45}, "disphenoid", PageOf({148, 210}, 4)},
        {"octahedron without flaps", {40, 40, 40, 0, 60}, "octahedron", PageOf({210, 297}, 5)},
    };
    constexpr int32_t kDpi = 300;
    const double k = kDpi / 25.4;
    for (const Case& c : cases)
        for (const bool marks : {true, false}) {
            SCOPED_TRACE(std::string(c.name) + (marks ? ", marks" : ", no marks"));
            const auto plan = PlanPolyhedra(c.settings.SideA, c.settings.SideB, c.settings.SideC);
            ExportPage page = c.page;
            if (marks) page.Marks = MarkOptions{};
            Kit kit = BuildKit(Solid(plan, c.solid), c.settings, page);
            const TTriangle t = ComputeTriangle(c.settings.SideA, c.settings.SideB, c.settings.SideC);
            TBitmap pattern;
            const KitImage image = patterned(t, pattern);
            int white = 0, whitePrinted = 0, looked = 0;
            for (size_t n = 0; n < kit.Sheets.size(); ++n) {
                KitSheet& sheet = kit.Sheets[n];
                sheet.Labels.clear();
                sheet.Folds.clear();
                const PixelBuffer px = RenderKitSheet(kit, n, kDpi, &image);
                // The printer's page holds the printable area alone: the bleed must lie within it.
                PixelBuffer printed(MmToPixels(page.PrintableWidthMm(), kDpi),
                                    MmToPixels(page.PrintableHeightMm(), kDpi));
                RenderKitArea(kit, n, kDpi, printed, &image);
                const int32_t left = MmToPixels(page.Margins.Left, kDpi), top = MmToPixels(page.Margins.Top, kDpi);
                for (size_t fi = 0; fi < sheet.Faces.size(); ++fi) {
                    const KitFace& f = sheet.Faces[fi];
                    for (int32_t e = 0; e < 3; ++e) {
                        const bool flapped = std::any_of(
                            sheet.Flaps.begin(), sheet.Flaps.end(),
                            [&](const KitFlap& fl) { return fl.Face == static_cast<int32_t>(fi) && fl.Edge == e; });
                        if (f.Seams[static_cast<size_t>(e)] == 0 || flapped) continue;
                        const KitPoint a = f.Corners[static_cast<size_t>(e)],
                                       b = f.Corners[static_cast<size_t>((e + 1) % 3)];
                        for (int s = 0; s <= 40; ++s)
                            for (int d = 0; d < 16; ++d) {
                                const double t0 = s / 40.0, angle = d * 3.14159265358979323846 / 8;
                                const double x = static_cast<double>(a.x + (b.x - a.x) * t0) + std::cos(angle);
                                const double y = static_cast<double>(a.y + (b.y - a.y) * t0) + std::sin(angle);
                                const auto px0 = static_cast<int32_t>(std::floor(x * k)),
                                           py0 = static_cast<int32_t>(std::floor(y * k));
                                if (!px.Contains(px0, py0)) continue;
                                ++looked;
                                white += px.Get(px0, py0) == clWhite;
                                const bool onPrint = printed.Contains(px0 - left, py0 - top);
                                whitePrinted += !onPrint || printed.Get(px0 - left, py0 - top) == clWhite;
                            }
                    }
                }
            }
            ASSERT_GT(looked, 0);
            // Without marks the same shift finds the paper: the test sees white where there is some.
            if (marks) {
                EXPECT_EQ(white, 0) << "of " << looked;
                EXPECT_EQ(whitePrinted, 0) << "of " << looked << " on the printer's page";
            } else {
                EXPECT_GT(white, looked / 10) << "of " << looked;
            }
        }
}
