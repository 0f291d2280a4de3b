// Registration marks on a sheet: the faces kept out of the marks' corners, and the marks where the
// cut file says, on the PNG's pixels.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

#include "export/export_sheet.h"
#include "export/sheet_geometry.h"
#include "sheet/marks.h"
#include "sheet/page.h"
#include "sheet/triangle.h"
#include "tests/export/png_read.h"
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

struct Paper {
    const char* name;
    PaperSize size;
    PageMargins margins;
};

}  // namespace

// Over a table of triangles and papers: with marks no face or flap reaches into a mark's corner, the
// faces left are the same faces in the same places, and only faces that would reach there go.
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
                const auto zones = MarkKeepOut(m, paper.size.WidthMm, paper.size.HeightMm);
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
