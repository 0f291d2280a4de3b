// The cut file as an independent renderer sees it: librsvg's rsvg-convert rasterises it, and the
// pixels must show true scale, the printer's placement and the face images where they belong.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>

#include "export/export_sheet.h"
#include "export/sheet_geometry.h"
#include "sheet/triangle.h"
#include "tests/export/png_read.h"
#include "tests/extended_near.h"
#include "tests/support/temp_dir.h"

using namespace vorinth;
using vorinth::testing::DecodedPng;
using vorinth::testing::ReadPng;
using vorinth::testing::TempDir;
namespace fs = std::filesystem;

namespace {

constexpr int kDpi = 600;
constexpr double kPxPerMm = kDpi / 25.4;

DecodedPng Rasterise(const fs::path& svg) {
    const fs::path png = fs::path(svg).replace_extension(".rsvg.png");
    const std::string cmd = "rsvg-convert -d " + std::to_string(kDpi) + " -p " + std::to_string(kDpi) +
                            " -b white -o '" + png.string() + "' '" + svg.string() + "'";
    const int rc = std::system(cmd.c_str());
    if (rc != 0) throw std::runtime_error("rsvg-convert failed: " + cmd);
    return ReadPng(png);
}

struct DarkRun {
    double StartMm = 0, LengthMm = 0;
};

// The dark run through (x, y) along its row, taking the longest of the rows around y, since a thin
// line may fall between two rows. Dark is at least half ink: black, and the blue fold dashes over it.
DarkRun HorizontalRun(const DecodedPng& png, double xMm, double yMm) {
    const int x0 = static_cast<int>(std::lround(xMm * kPxPerMm));
    const int yc = static_cast<int>(std::lround(yMm * kPxPerMm));
    DarkRun best;
    for (int y = yc - 2; y <= yc + 2; ++y) {
        if (png.Darkness(x0, y) < 128) continue;
        int l = x0, r = x0;
        while (l > 0 && png.Darkness(l - 1, y) >= 128) --l;
        while (r + 1 < static_cast<int>(png.Width) && png.Darkness(r + 1, y) >= 128) ++r;
        if ((r - l + 1) / kPxPerMm > best.LengthMm) best = DarkRun{l / kPxPerMm, (r - l + 1) / kPxPerMm};
    }
    return best;
}

const ExportFace& FirstUpright(const SheetGeometry& geo) {
    for (const ExportFace& f : geo.Faces)
        if (!f.Turned) return f;
    throw std::runtime_error("no upright face");
}

struct Rgb {
    int r, g, b;
};
Rgb ColourAt(const DecodedPng& png, double xMm, double yMm) {
    const uint8_t* p =
        png.At(static_cast<uint32_t>(std::lround(xMm * kPxPerMm)), static_cast<uint32_t>(std::lround(yMm * kPxPerMm)));
    return Rgb{p[0], p[1], p[2]};
}
::testing::AssertionResult Is(Rgb got, Rgb want) {
    if (std::abs(got.r - want.r) < 40 && std::abs(got.g - want.g) < 40 && std::abs(got.b - want.b) < 40)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "colour " << got.r << "," << got.g << "," << got.b << " wanted " << want.r
                                         << "," << want.g << "," << want.b;
}

MmPoint Lerp(MmPoint a, MmPoint b, double t) { return MmPoint{a.x + (b.x - a.x) * t, a.y + (b.y - a.y) * t}; }
// A point inside the face near corner `i`: a quarter of the way to the centroid.
MmPoint NearCorner(const ExportFace& f, int i) {
    const MmPoint c{(f.Corners[0].x + f.Corners[1].x + f.Corners[2].x) / 3,
                    (f.Corners[0].y + f.Corners[1].y + f.Corners[2].y) / 3};
    return Lerp(f.Corners[i], c, 0.25);
}

}  // namespace

TEST(SvgRendered, TrueScaleWherePrintPutsIt) {
    const struct {
        const char* name;
        PaperSize paper;
        PageMargins margins;
    } cases[] = {
        {"A4 without margins", {210, 297}, {}},
        {"Letter with margins", {215.9L, 279.4L}, {6.35L, 8.4666667L, 6.35L, 4.2333333L}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        ExportJob job;
        job.File = dir / "sheet.svg";
        job.Page.Paper = c.paper;
        job.Page.Margins = c.margins;
        ExportSheet(job);
        const DecodedPng png = Rasterise(job.File);
        EXPECT_EXTENDED_NEAR(png.Width, c.paper.WidthMm * kPxPerMm, 1.0);
        EXPECT_EXTENDED_NEAR(png.Height, c.paper.HeightMm * kPxPerMm, 1.0);

        const SheetGeometry geo = BuildSheetGeometry(job.Page, job.Settings, ComputeTriangle(48, 48, 48));
        const ExportFace& f = FirstUpright(geo);
        ASSERT_EQ(f.Corners[0].y, f.Corners[1].y);  // side 1 lies along a row of pixels
        const MmPoint mid = Lerp(f.Corners[0], f.Corners[1], 0.5);
        const DarkRun side1 = HorizontalRun(png, mid.x, mid.y);
        EXPECT_NEAR(side1.LengthMm, 48.0, 0.1);
        // It starts where the printer's placement puts the corner.
        EXPECT_NEAR(side1.StartMm, f.Corners[0].x, 0.1);
    }
}

// Four-colour face image: red top left, green top right, blue bottom. The turned faces show it
// half-turned, and nothing of it spills onto the flaps.
TEST(SvgRendered, FaceImagesClippedAndTurned) {
    TBitmap image;
    image.SetPixelFormat(TPixelFormat::pf24bit);
    image.SetSize(300, 260);
    for (int32_t y = 0; y < 260; ++y)
        for (int32_t x = 0; x < 300; ++x)
            image.Pixels().Set(x, y, y >= 130 ? RGB(0, 0, 255) : x < 150 ? RGB(255, 0, 0) : RGB(0, 255, 0));
    const Rgb red{255, 0, 0}, green{0, 255, 0}, blue{0, 0, 255}, white{255, 255, 255};

    TempDir dir;
    ExportJob job;
    job.File = dir / "images.svg";
    job.FaceImage = &image;
    ExportSheet(job);
    const DecodedPng png = Rasterise(job.File);
    const SheetGeometry geo = BuildSheetGeometry(job.Page, job.Settings, ComputeTriangle(48, 48, 48));
    int upright = 0, turned = 0;
    for (const ExportFace& f : geo.Faces) {
        // The image turns with the face, so each corner keeps its colour: P0 red, P1 green, P2 blue
        // whether P0 sits top left (upright) or bottom right (turned).
        (f.Turned ? turned : upright)++;
        const MmPoint p0 = NearCorner(f, 0), p1 = NearCorner(f, 1), p2 = NearCorner(f, 2);
        EXPECT_TRUE(Is(ColourAt(png, p0.x, p0.y), red)) << (f.Turned ? "turned" : "upright");
        EXPECT_TRUE(Is(ColourAt(png, p1.x, p1.y), green)) << (f.Turned ? "turned" : "upright");
        EXPECT_TRUE(Is(ColourAt(png, p2.x, p2.y), blue)) << (f.Turned ? "turned" : "upright");
        // Halfway across each flap, inside the image's box for the slanted edges: paper white.
        for (int e = 0; e < 3; ++e) {
            const MmPoint onEdge = Lerp(f.Corners[e], f.Corners[(e + 1) % 3], 0.5);
            const MmPoint onFlap = Lerp(f.Flaps[e][0], f.Flaps[e][1], 0.5);
            const MmPoint mid = Lerp(onEdge, onFlap, 0.5);
            EXPECT_TRUE(Is(ColourAt(png, mid.x, mid.y), white)) << "flap " << e;
        }
    }
    EXPECT_GT(upright, 5);
    EXPECT_GT(turned, 5);
}
