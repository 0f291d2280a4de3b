#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "base/canvas.h"
#include "base/numeric.h"
#include "sheet/face.h"
#include "sheet/flap.h"
#include "sheet/layout.h"
#include "sheet/triangle.h"
#include "sheet/turned_image.h"
#include "tests/extended_near.h"

using namespace vorinth;

namespace {

const DeviceScale kA4At100{100, 100};
constexpr int32_t kA4W = 827, kA4H = 1169;

std::vector<SheetFace> Layout(const SheetSettings& st, const DeviceScale& scale, int32_t w, int32_t h,
                              int32_t* drawn = nullptr) {
    PixelBuffer page(w, h);
    TCanvas canvas(&page);
    std::vector<SheetFace> faces;
    const TTriangle tri = ComputeTriangle(st.SideA, st.SideB, st.SideC);
    const int32_t n = DrawSheet(canvas, scale, w, h, st, tri, nullptr, nullptr, [&](const SheetFace& f) {
        faces.push_back(f);
        if (faces.size() > 200000) throw std::runtime_error("layout does not end");
    });
    if (drawn) *drawn = n;
    return faces;
}

// The lattice position of the first column of every row.
std::vector<Extended> RowStarts(const std::vector<SheetFace>& faces) {
    std::vector<Extended> starts;
    for (const SheetFace& f : faces)
        if (f.Column == 0 && !f.Turned) starts.push_back(f.X);
    return starts;
}

}  // namespace

TEST(SheetQuantities, DerivedFromTheSettings) {
    const struct {
        SheetSettings st;
        Extended e0, e1, s, dx, dy, h;
    } cases[] = {
        {{48, 48, 48, 5, 60}, 8.660254, 8.660254, 65.320508, 32.660254, 56.569219, 41.569219},
        {{48, 48, 48, 0, 60}, 0, 0, 48, 24, 41.569219, 41.569219},  // the grown triangle is the face
        {{30, 50, 40, 2, 45}, 2, 4, 36, 0, 48, 40},                 // right angle at P0, tan(beta / 2) = 1/2
    };
    for (const auto& t : cases) {
        const SheetQuantities q = ComputeSheetQuantities(t.st);
        EXPECT_EXTENDED_NEAR(q.e0, t.e0, 1e-5) << t.st.SideA;
        EXPECT_EXTENDED_NEAR(q.e1, t.e1, 1e-5) << t.st.SideA;
        EXPECT_EXTENDED_NEAR(q.s, t.s, 1e-5) << t.st.SideA;
        EXPECT_EXTENDED_NEAR(q.dx, t.dx, 1e-5) << t.st.SideA;
        EXPECT_EXTENDED_NEAR(q.dy, t.dy, 1e-5) << t.st.SideA;
        EXPECT_EXTENDED_NEAR(q.h, t.h, 1e-5) << t.st.SideA;
    }
}

TEST(SheetLayout, DefaultSheetPositions) {
    int32_t drawn = 0;
    const auto faces = Layout(SheetSettings{}, kA4At100, kA4W, kA4H, &drawn);
    const TTriangle tri = ComputeTriangle(48, 48, 48);
    const std::vector<Extended> starts = RowStarts(faces);
    const Extended expectStarts[] = {-73.9808, -41.3205, -8.6603, -41.3205, -8.6603, -41.3205};
    ASSERT_EQ(starts.size(), std::size(expectStarts));  // rows while the top line 1 + 56.57 r mm lies on 297 mm
    for (size_t r = 0; r < starts.size(); ++r) EXPECT_EXTENDED_NEAR(starts[r], expectStarts[r], 1e-4) << r;

    int32_t counted = 0;
    for (size_t i = 0; i < faces.size(); ++i) {
        const SheetFace& f = faces[i];
        counted += f.Drawn;
        EXPECT_EQ(f.Turned, i % 2 == 1);  // upright before turned in every column
        EXPECT_EXTENDED_NEAR(f.X, starts[f.Row] + f.Column * 65.320508, 1e-4);
        EXPECT_EXTENDED_NEAR(f.Y, f.Row * 56.569219, 1e-4);
        const Extended ox = f.Turned ? f.X - 19.0 : f.X + 13.6603, oy = f.Turned ? f.Y + 11.0 : f.Y + 6;
        EXPECT_EXTENDED_NEAR(f.Origin.x, ox, 1e-4) << f.Row << "/" << f.Column;
        EXPECT_EXTENDED_NEAR(f.Origin.y, oy, 1e-4) << f.Row << "/" << f.Column;
        for (int v = 0; v < 3; ++v) {  // the turn by pi about (a/2, h/2) maps (x, y) to (a - x, h - y)
            EXPECT_NEAR(f.Vertices[v].x, f.Turned ? 48 - tri[v].x : tri[v].x, 1e-5);
            EXPECT_NEAR(f.Vertices[v].y, f.Turned ? tri[2].y - tri[v].y : tri[v].y, 1e-5);
        }
    }
    EXPECT_EQ(counted, drawn);
    // the second column's upright face has P0 at x = 5 mm, its side-1 flap edges on y = 1 mm
    EXPECT_NEAR(faces[2].Origin.x, 5.0, 1e-4);
    EXPECT_TRUE(faces[2].Drawn);
    EXPECT_FALSE(faces[0].Drawn);
    // a row of the A4 page holds columns up to X + 5 - s <= 210 mm
    for (const SheetFace& f : faces) EXPECT_LE(f.X + 5 - 65.320508, 210.0 + 0.01);
    EXPECT_GT(drawn, 20);
}

TEST(SheetLayout, RowStartsByShapeOfTriangle) {
    const struct {
        SheetSettings st;
        const char* what;
    } cases[] = {
        {{40, 50, 80, 5, 60}, "obtuse at P1: dx > s"},
        {{40, 80, 50, 5, 60}, "obtuse at P0: dx < 0"},
        {{199, 100, 100, 5, 60}, "nearly flat"},
        {{48, 48, 48, 0, 90}, "no flap"},
    };
    for (const auto& t : cases) {
        const SheetQuantities q = ComputeSheetQuantities(t.st);
        const auto starts = RowStarts(Layout(t.st, kA4At100, kA4W, kA4H));
        ASSERT_GE(starts.size(), 2u) << t.what;
        EXPECT_EXTENDED_NEAR(starts[0], -q.s - q.e0, 1e-9) << t.what;
        for (size_t r = 1; r < starts.size(); ++r) {
            if (q.dx < 0) {
                EXPECT_EXTENDED_NEAR(starts[r], starts[r - 1] + q.dx, 1e-9)
                    << t.what << " row " << r;  // never stepped back
            } else {
                EXPECT_LE(starts[r], 0) << t.what << " row " << r;
                EXPECT_GT(starts[r], -q.s) << t.what << " row " << r;  // not stepped back further than needed
            }
        }
    }
}

TEST(SheetLayout, ClearsWithTheCurrentBrushAndDrawsOnlyWholeFaces) {
    const struct {
        int32_t w, h;
        DeviceScale scale;
        bool anyFace;
    } cases[] = {
        {378, 520, {47.25f, 47.272728f}, true},
        {60, 60, {47.25f, 47.272728f}, false},  // too small for any face
        {378, 520, {0, 0}, false},              // a zero scale never reaches the layout
        {378, 520, {47.25f, 0}, false},
    };
    for (const auto& t : cases) {
        PixelBuffer page(t.w + 10, t.h + 10, clBlack);
        TCanvas canvas(&page);
        canvas.Brush.Color = RGB(240, 240, 240);
        int visits = 0;
        const int32_t n = DrawSheet(canvas, t.scale, t.w, t.h, SheetSettings{}, ComputeTriangle(48, 48, 48), nullptr,
                                    nullptr, [&](const SheetFace&) { ++visits; });
        EXPECT_EQ(n > 0, t.anyFace) << t.w;
        if (!t.scale.Usable()) {
            EXPECT_EQ(visits, 0);
        }
        int grey = 0, black = 0;
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x) {
                const TColor c = page.Get(x, y);
                if (x >= t.w || y >= t.h) {
                    ASSERT_EQ(c, clBlack) << "outside the sheet " << x << "," << y;
                    continue;
                }
                grey += c == RGB(240, 240, 240);
                black += c == clBlack;
            }
        EXPECT_EQ(grey + black, t.w * t.h);
        EXPECT_EQ(black > 0, t.anyFace);
    }
}

// Every face shows the same quarter of the picture near the same corner of its own triangle.
TEST(SheetLayout, UprightAndTurnedFacesCarryTheirImages) {
    const TColor quarter[2][2] = {{RGB(200, 30, 30), RGB(30, 200, 30)}, {RGB(30, 30, 200), RGB(200, 200, 30)}};
    TBitmap image, turned;
    image.SetPixelFormat(TPixelFormat::pf24bit);
    image.SetSize(300, 260);
    for (int y = 0; y < 260; ++y)
        for (int x = 0; x < 300; ++x) image.Pixels().Set(x, y, quarter[y >= 130][x >= 150]);
    MakeTurnedImage(image, turned);

    const SheetSettings st;
    const TTriangle tri = ComputeTriangle(48, 48, 48);
    const float a = 48, h = tri[2].y;
    PixelBuffer page(kA4W, kA4H);
    TCanvas canvas(&page);
    std::vector<SheetFace> faces;
    DrawSheet(canvas, kA4At100, kA4W, kA4H, st, tri, &image, &turned, [&](const SheetFace& f) { faces.push_back(f); });
    EXPECT_EQ(canvas.CopyMode, SRCAND);

    const TSglPoint samples[] = {{12, 5}, {36, 5}, {20, 30}, {28, 30}};  // one in each quarter
    int checked[2] = {0, 0};
    for (const SheetFace& f : faces) {
        if (!f.Drawn) continue;
        for (TSglPoint p : samples) {
            const TSglPoint onFace = f.Turned ? TSglPoint{a - p.x, h - p.y} : p;
            const TDevPoint d = FaceToDevice(kA4At100, f.Origin, onFace);
            const TColor want = quarter[p.y / h * 260 >= 130][p.x / a * 300 >= 150];
            ASSERT_EQ(page.Get(d.X, d.Y), want) << (f.Turned ? "turned " : "upright ") << f.Row << "/" << f.Column;
        }
        ++checked[f.Turned];
    }
    EXPECT_GT(checked[0], 5);
    EXPECT_GT(checked[1], 5);
}

// Side lengths as the track-bar handlers leave them, any flap: the layout ends and keeps every
// drawn face, vertices and flap corners, on the page.
TEST(SheetLayout, RandomSettingsKeepDrawnFacesOnThePage) {
    std::mt19937 gen(2024);
    std::uniform_int_distribution<int> side(10, 200), which(0, 2), width(0, 15), angle(10, 90);
    int sides[3] = {48, 48, 48};
    const struct {
        int32_t w, h;
        DeviceScale scale;
    } pages[] = {{378, 520, {47.25f, 47.272728f}}, {kA4W, kA4H, kA4At100}, {520, 378, {49.5f, 47.0f}}};
    int obtuseAtP1 = 0, obtuseAtP0 = 0, anyDrawn = 0;
    for (int n = 0; n < 300; ++n) {
        const int i = which(gen);
        sides[i] = ClampSide(side(gen), sides[(i + 1) % 3], sides[(i + 2) % 3]);
        const SheetSettings st{sides[0], sides[1], sides[2], width(gen), angle(gen)};
        const SheetQuantities q = ComputeSheetQuantities(st);
        obtuseAtP1 += q.dx > q.s;
        obtuseAtP0 += q.dx < 0;
        const auto& pg = pages[n % 3];
        const float phi = Sgl(st.FlapAngleDeg / 180.0L * Pi);
        const auto faces = Layout(st, pg.scale, pg.w, pg.h);
        for (const SheetFace& f : faces) {
            if (f.Row > 0 && f.Column == 0) {
                ASSERT_LE(f.X, 0) << n;
            }
            if (!f.Drawn) continue;
            ++anyDrawn;
            std::vector<TSglPoint> points(f.Vertices.begin(), f.Vertices.end());
            for (int e = 0; e < 3; ++e) {
                TSglPoint ca, cb;
                ComputeFlap(f.Vertices[e], f.Vertices[(e + 1) % 3], f.Vertices[(e + 2) % 3], st.FlapWidth, phi, ca, cb);
                points.push_back(ca);
                points.push_back(cb);
            }
            for (TSglPoint p : points) {
                const int32_t x = pg.scale.MmToDevX(f.Origin.x + p.x), y = pg.scale.MmToDevY(f.Origin.y + p.y);
                ASSERT_TRUE(x >= 0 && x < pg.w && y >= 0 && y <= pg.h)
                    << n << ": sides " << st.SideA << " " << st.SideB << " " << st.SideC << " at " << x << "," << y;
            }
        }
    }
    EXPECT_GT(obtuseAtP1, 10);
    EXPECT_GT(obtuseAtP0, 10);
    EXPECT_GT(anyDrawn, 1000);
}

namespace {

// A4 portrait at 600 dpi (4961 x 7016 px, a shade over 210 x 297 mm); the sheet starts 5 mm from the
// left and 1 mm from the top, and a face touching 210 mm is off the page. The counts are fixed numbers,
// worked out from the geometry where a comment says how, so that both functions are checked against
// something other than each other.
TEST(SheetLayout, CountWithoutDrawingAgreesWithTheDrawing) {
    const struct {
        SheetSettings st;
        int32_t faces;
    } cases[] = {
        // Flaps grow each face into an equilateral triangle of 65.32 mm, 56.57 mm high: 5 rows; every
        // row starts in the same phase, and holds the 5 faces starting at 5 + 32.66 k mm, k = 0..4.
        {{48, 48, 48, 5, 60}, 25},
        // No whole face fits A4 portrait.
        {{131, 200, 72, 5, 60}, 0},
        // A sliver 200 mm long and 10 mm high, 29 rows, each 0.25 mm further right: upright faces end
        // at 205 + 0.25 r mm (rows 0..19), turned ones a quarter further (rows 0..18).
        {{200, 200, 10, 0, 10}, 39},
        // Large faces with wide right-angled flaps: the count the layout gave when this table was
        // written, not worked out by hand.
        {{70, 100, 120, 15, 90}, 3},
        // Triangles of 10 mm without flaps, 8.66 mm high: 34 rows of 40, from 0 to 200 mm on.
        {{10, 10, 10, 0, 60}, 1360},
    };
    const DeviceScale at600{600, 600};
    for (const auto& [st, faces] : cases) {
        SCOPED_TRACE(std::to_string(st.SideA) + "/" + std::to_string(st.SideB) + "/" + std::to_string(st.SideC));
        int32_t drawn = -1;
        Layout(st, at600, 4961, 7016, &drawn);
        EXPECT_EQ(drawn, faces);
        EXPECT_EQ(CountSheetFaces(at600, 4961, 7016, st, ComputeTriangle(st.SideA, st.SideB, st.SideC)), faces);
    }
}

}  // namespace
