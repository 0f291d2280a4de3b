// The faces of a sheet pinned from outside the layout walk: a brute-force search tries every lattice
// position against the page, and the sheet, its SVG and its PNG at any resolution must hold exactly
// the faces it finds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <tuple>
#include <vector>

#include "export/export_sheet.h"
#include "export/render_page.h"
#include "export/sheet_geometry.h"
#include "export/svg_writer.h"
#include "sheet/face.h"
#include "sheet/flap.h"
#include "sheet/triangle.h"
#include "tests/export/png_read.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using vorinth::testing::ReadBytes;
using vorinth::testing::ReadPng;
using vorinth::testing::TempDir;

namespace {

struct Shape {
    const char* name;
    int32_t a, b, c;
};

// Side a runs P0 -> P1, b P1 -> P2, c P2 -> P0: the angle at P0 faces b, at P1 c, at P2 a.
const Shape kShapes[] = {
    {"equilateral", 48, 48, 48},  {"acute", 30, 40, 45},        {"right", 30, 40, 50}, {"obtuse at P0", 20, 60, 45},
    {"obtuse at P1", 20, 45, 60}, {"obtuse at P2", 60, 20, 45}, {"small", 12, 11, 10},
};

struct Paper {
    const char* name;
    PaperSize size;
    PageMargins margins;
};

const Paper kPapers[] = {
    {"A4", {210, 297}, {}},
    {"A5 with margins", {148, 210}, {5, 5, 5, 5}},
    {"Letter landscape with odd margins", {279.4L, 215.9L}, {4.2333333L, 6.35L, 4.2333333L, 6.35L}},
};

constexpr int32_t kDpis[] = {72, 150, 300, 600};

ExportPage PageOf(const Paper& p, int32_t dpi) {
    ExportPage page;
    page.Paper = p.size;
    page.Margins = p.margins;
    page.Dpi = dpi;
    return page;
}

// The lattice in the test's own terms: the face grown by the flap width w is a cell whose first side is
// e0 + a + e1 long, e0 and e1 being how far the flaps' slants reach past P0 and P1.
struct Lattice {
    long double s, dx, dy, e0, e1, h;
};

Lattice LatticeOf(const SheetSettings& st) {
    const long double a = st.SideA, b = st.SideB, c = st.SideC, w = st.FlapWidth;
    const long double p0 = std::acos((a * a + c * c - b * b) / (2 * a * c));  // angle at P0
    const long double p1 = std::acos((a * a + b * b - c * c) / (2 * a * b));  // angle at P1
    Lattice l{};
    l.e0 = w / std::tan(p0 / 2);
    l.e1 = w / std::tan(p1 / 2);
    l.s = l.e0 + a + l.e1;
    // The grown cell is similar to the face, scaled by s / a: its third corner from its first.
    l.dx = std::cos(p0) * c * l.s / a;
    l.dy = std::sin(p0) * c * l.s / a;
    l.h = c * std::sin(p0);
    return l;
}

struct Found {
    float x, y;
    bool turned;
    auto operator<=>(const Found&) const = default;
};

void PrintTo(const Found& f, std::ostream* os) {
    *os << (f.turned ? "turned at " : "upright at ") << f.x << "," << f.y;
}

bool Inside(const DeviceScale& scale, int32_t w, int32_t h, TSglPoint origin, TSglPoint p) {
    const TDevPoint d = FaceToDevice(scale, origin, p);
    return d.X >= 0 && d.X < w && d.Y >= 0 && d.Y <= h;
}

// Every upright and half-turned position of the lattice near the page, kept when all its corners and
// flap corners land on the page's raster.
std::set<Found> BruteForce(const ExportPage& page, const SheetSettings& st) {
    const TTriangle tri = ComputeTriangle(st.SideA, st.SideB, st.SideC);
    const Lattice l = LatticeOf(st);
    const DeviceScale scale = page.Scale();
    const int32_t w = page.WidthPx(), h = page.HeightPx();
    const float angle = Sgl(st.FlapAngleDeg / 180.0L * Pi);
    const TTriangle turned = TurnFace(tri, TSglPoint{Sgl(st.SideA / 2.0L), Sgl(l.h / 2)}, Sgl(Pi));
    const auto fits = [&](TSglPoint origin, const TTriangle& v) {
        for (int i = 0; i < 3; ++i) {
            TSglPoint fa, fb;
            ComputeFlap(v[i], v[(i + 1) % 3], v[(i + 2) % 3], st.FlapWidth, angle, fa, fb);
            if (!Inside(scale, w, h, origin, v[i]) || !Inside(scale, w, h, origin, fa) ||
                !Inside(scale, w, h, origin, fb))
                return false;
        }
        return true;
    };
    std::set<Found> found;
    const long double pageW = page.Paper.WidthMm, pageH = page.Paper.HeightMm;
    for (long j = -2; j * l.dy < pageH + 2 * l.dy; ++j) {
        const long double y = j * l.dy;
        const long double rowStart = -l.s - l.e0 + j * l.dx;
        const long first = static_cast<long>(std::floor((-3 * l.s - rowStart) / l.s));
        for (long i = first; rowStart + i * l.s < pageW + 3 * l.s; ++i) {
            const long double x = rowStart + i * l.s;
            const TSglPoint up{Sgl(x + 5 + l.e0), Sgl(y + 1 + st.FlapWidth)};
            if (fits(up, tri)) found.insert({up.x, up.y, false});
            const TSglPoint down{Sgl(x + 5 + l.dx - l.s + l.e1), Sgl(y + 1 + l.dy - st.FlapWidth - l.h)};
            if (fits(down, turned)) found.insert({down.x, down.y, true});
        }
    }
    return found;
}

// The corners of every face in the SVG's print layer: "M x,y L x,y L x,y Z" opens each face's path.
std::vector<std::array<TSglPoint, 3>> SvgCorners(const std::string& svg) {
    std::vector<std::array<TSglPoint, 3>> out;
    const std::regex face(
        R"(<path id="face-\d+" d="M ([-0-9.]+),([-0-9.]+) L ([-0-9.]+),([-0-9.]+) L ([-0-9.]+),([-0-9.]+) Z)");
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), face); it != std::sregex_iterator(); ++it) {
        std::array<TSglPoint, 3> c;
        for (int k = 0; k < 3; ++k)
            c[k] = TSglPoint{std::stof((*it)[1 + 2 * k].str()), std::stof((*it)[2 + 2 * k].str())};
        out.push_back(c);
    }
    return out;
}

}  // namespace

// The face set of the layout and of the vector sheet is the brute-force one, position by position, for
// every shape, flap, paper and printer resolution; and the SVG's corners are the model's to 1e-4 mm.
TEST(FaceSet, BruteForceLatticeSearchAgreesEverywhere) {
    for (const Shape& shape : kShapes)
        for (const int32_t flap : {0, 5, 15})
            for (const Paper& paper : kPapers)
                for (const int32_t dpi : kDpis) {
                    const SheetSettings st{shape.a, shape.b, shape.c, flap, flap == 15 ? 10 : 60};
                    SCOPED_TRACE(std::string(shape.name) + ", flap " + std::to_string(flap) + ", " + paper.name + ", " +
                                 std::to_string(dpi) + " dpi");
                    const ExportPage page = PageOf(paper, dpi);
                    const std::set<Found> expected = BruteForce(page, st);
                    std::set<Found> layout;
                    for (const SheetFace& f : PageFaces(page, st, ComputeTriangle(st.SideA, st.SideB, st.SideC)))
                        layout.insert({f.Origin.x, f.Origin.y, f.Turned});
                    ASSERT_EQ(layout, expected);

                    const SheetGeometry sheet =
                        BuildSheetGeometry(page, st, ComputeTriangle(st.SideA, st.SideB, st.SideC));
                    const auto corners = SvgCorners(WriteSvg(sheet, nullptr));
                    ASSERT_EQ(corners.size(), expected.size());
                    ASSERT_EQ(sheet.Faces.size(), expected.size());
                    for (size_t i = 0; i < corners.size(); ++i)
                        for (int k = 0; k < 3; ++k) {
                            EXPECT_NEAR(corners[i][k].x, sheet.Faces[i].Corners[k].x, 1e-4);
                            EXPECT_NEAR(corners[i][k].y, sheet.Faces[i].Corners[k].y, 1e-4);
                        }
                }
}

// The lattice the layout uses is the one above, so the search tries the layout's very positions.
TEST(FaceSet, LatticeQuantitiesAgree) {
    for (const Shape& shape : kShapes)
        for (const int32_t flap : {0, 7, 15}) {
            const SheetSettings st{shape.a, shape.b, shape.c, flap, 45};
            const Lattice mine = LatticeOf(st);
            const SheetQuantities q = ComputeSheetQuantities(st);
            EXPECT_NEAR(static_cast<double>(mine.s), static_cast<double>(q.s), 1e-9) << shape.name;
            EXPECT_NEAR(static_cast<double>(mine.dx), static_cast<double>(q.dx), 1e-9) << shape.name;
            EXPECT_NEAR(static_cast<double>(mine.dy), static_cast<double>(q.dy), 1e-9) << shape.name;
            EXPECT_NEAR(static_cast<double>(mine.h), static_cast<double>(q.h), 1e-9) << shape.name;
        }
}

// A PNG at any resolution draws the printer's faces: each face of the SVG has its picture in the PNG
// (an all-red face image, at the face's centre), and every SVG corner falls on a drawn pixel.
TEST(FaceSet, PngAtAnyResolutionDrawsTheSvgsFaces) {
    TBitmap red;
    red.SetSize(kSheetFaceImageWidth, kSheetFaceImageWidth);
    red.Pixels().Fill(RGB(255, 0, 0));
    TempDir dir;
    struct PngCase {
        Shape shape;
        Paper paper;
    };
    const PngCase cases[] = {
        {{"from the report", 12, 11, 10}, {"A5", {148, 210}, {}}},
        {kShapes[3], kPapers[1]},
        {kShapes[4], kPapers[2]},
        {kShapes[5], kPapers[0]},
        {kShapes[1], kPapers[1]},
    };
    for (const PngCase& c : cases)
        for (const int32_t dpi : kDpis) {
            SCOPED_TRACE(std::string(c.shape.name) + " on " + c.paper.name + " at " + std::to_string(dpi) + " dpi");
            ExportJob job;
            job.Page = PageOf(c.paper, 600);
            job.Settings = SheetSettings{c.shape.a, c.shape.b, c.shape.c, 5, 60};
            job.FaceImage = &red;
            job.File = dir / "s.svg";
            job.Format = ExportFormat::Svg;
            const int32_t svgFaces = ExportSheet(job).Faces;
            job.File = dir / "s.png";
            job.Format = ExportFormat::Png;
            job.PngDpi = dpi;
            EXPECT_EQ(ExportSheet(job).Faces, svgFaces);
            const auto png = ReadPng(job.File);
            const auto corners = SvgCorners(ReadBytes(dir / "s.svg"));
            ASSERT_EQ(static_cast<int32_t>(corners.size()), svgFaces);
            const auto px = [&](float mm) { return static_cast<int64_t>(std::nearbyint(mm / 25.4 * dpi)); };
            int missingPictures = 0, cornersOffLines = 0;
            for (const auto& face : corners) {
                const float cx = (face[0].x + face[1].x + face[2].x) / 3, cy = (face[0].y + face[1].y + face[2].y) / 3;
                const uint8_t* p = png.At(static_cast<uint32_t>(px(cx)), static_cast<uint32_t>(px(cy)));
                missingPictures += !(p[0] > 200 && p[1] < 60 && p[2] < 60);
                for (const TSglPoint& k : face) {
                    bool drawn = false;
                    for (int64_t dy = -1; dy <= 1; ++dy)
                        for (int64_t dx = -1; dx <= 1; ++dx) {
                            const int64_t x = px(k.x) + dx, y = px(k.y) + dy;
                            if (x >= 0 && y >= 0 && x < png.Width && y < png.Height)
                                drawn = drawn || png.Darkness(static_cast<uint32_t>(x), static_cast<uint32_t>(y)) > 200;
                        }
                    cornersOffLines += !drawn;
                }
            }
            EXPECT_EQ(missingPictures, 0);
            EXPECT_EQ(cornersOffLines, 0);
        }
}
