/*
 * Checks turning a triangular face with TurnFace and drawing it with DrawFace: which clip
 * rectangles admit it, which lines are drawn and how an image is laid inside. The FitRule fixture
 * gives each test its own white page, with a canvas drawing on it at one pixel a millimetre, so
 * expected pixels can be worked out by hand. Its tests read DrawFace's result first, then the
 * pixels, the pen position or CopyMode as evidence of what happened. The Compositing tests run at
 * a finer scale and rebuild the expected picture from TurnFace, FaceToDevice and CopyRect, then
 * compare it with the page pixel by pixel.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>

#include "base/canvas.h"
#include "base/numeric.h"
#include "sheet/face.h"
#include "sheet/flap.h"

using namespace vorinth;

namespace {

// Flag i belongs to the edge from vertex i to vertex (i + 1) % 3, so the last flag is the edge
// from vertex 2 back to vertex 0.
constexpr std::array<bool, 3> kNoFlaps{false, false, false};
constexpr std::array<bool, 3> kAllFlaps{true, true, true};
const DeviceScale kPixelPerMm{25.4f, 25.4f};  // Round(0.99999998 * mm): whole millimetres map to themselves

float Deg(double d) { return static_cast<float>(d / 180.0 * 3.14159265358979323846); }

}  // namespace

// The comparison is exact, not within a tolerance. Floats near 1e4 lie about 0.001 apart, so
// shifting 41.569218 by that centre and back in float would already change it; a zero angle has to
// give back the very same vertices.
TEST(TurnFace, ZeroRotationLeavesVerticesExactlyUnchanged) {
    const TTriangle tri{TSglPoint{0, 0}, TSglPoint{48, 0}, TSglPoint{24, 41.569218f}};
    for (TSglPoint center : {TSglPoint{0, 0}, TSglPoint{24, 20.784609f}, TSglPoint{-1e3f, 7.3f}, TSglPoint{0.1f, 1e4f}})
        EXPECT_EQ(TurnFace(tri, center, 0.0f), tri) << center.x << "," << center.y;
}

TEST(TurnFace, HalfTurnAboutTheMiddleReflectsIntoTheBox) {
    const struct {
        TTriangle tri;
        // With the first vertex at (0, 0), a is the length of the base and h the height of the
        // third vertex, so (a / 2, h / 2) is the middle of the box they span.
        float a, h;
    } cases[] = {
        {{TSglPoint{0, 0}, TSglPoint{48, 0}, TSglPoint{24, 41.569218f}}, 48, 41.569218f},
        {{TSglPoint{0, 0}, TSglPoint{40, 0}, TSglPoint{-28.75f, 55.3f}}, 40, 55.3f},
        {{TSglPoint{0, 0}, TSglPoint{199, 0}, TSglPoint{99.5f, 9.987f}}, 199, 9.987f},
    };
    for (const auto& t : cases) {
        // A half turn about that middle sends (x, y) to (a - x, h - y). In the second case the
        // third vertex lies left of the base: (-28.75, 55.3) goes to (40 + 28.75, 0) = (68.75, 0).
        // The angle is a rounded pi, hence the tolerance below.
        const TTriangle turned = TurnFace(t.tri, TSglPoint{t.a / 2, t.h / 2}, 3.1415927f);
        for (int i = 0; i < 3; ++i) {
            EXPECT_NEAR(turned[i].x, t.a - t.tri[i].x, 1e-5) << i;
            EXPECT_NEAR(turned[i].y, t.h - t.tri[i].y, 1e-5) << i;
        }
    }
}

TEST(TurnFace, PositiveAngleTurnsCounterClockwiseOnThePage) {
    const TTriangle turned = TurnFace({TSglPoint{10, 0}, TSglPoint{0, 0}, TSglPoint{0, 0}}, {0, 0}, Deg(90));
    EXPECT_NEAR(turned[0].x, 0, 1e-6);
    EXPECT_NEAR(turned[0].y, -10, 1e-6);  // right of the centre goes up, y pointing down
}

// One pixel a millimetre makes device positions easy to place exactly on the clip edges.
class FitRule : public ::testing::Test {
protected:
    // Must stay declared before canvas, which is constructed with its address; members are built
    // in declaration order.
    PixelBuffer page{40, 40, clWhite};
    TCanvas canvas{&page};
    const TTriangle tri{TSglPoint{0, 0}, TSglPoint{10, 0}, TSglPoint{10, 8}};  // P1..P2 vertical at x = 10

    // Draws without rotation or image, so only lines reach the page. With the default origin the
    // vertices land on (2, 2), (12, 2) and (12, 10). The page isn't cleared between calls, so a
    // test that calls this in a loop should look at the result or the pen, not at pixels.
    bool Draw(TRect clip, std::array<bool, 3> flaps, int32_t width = 3, float angle = Deg(90),
              TSglPoint origin = {2, 2}) {
        return DrawFace(canvas, kPixelPerMm, clip, {0, 0}, 0, origin, tri, flaps, width, angle, nullptr);
    }
};

// The right side of the clip is exclusive and the other three are inclusive. A vertex on column 12
// therefore needs Right = 13, while one on row 10 is content with Bottom = 10.
TEST_F(FitRule, RightColumnExcludedBottomRowIncluded) {
    // vertices at x 2..12, y 2..10; with a 90 degree flap of 3 on every edge the corners reach
    // x 0..15 and y -1..12 (edge 0 up to y -1, edge 1 out to x 15, edge 2 down to (10, 12))
    const struct {
        TRect clip;
        std::array<bool, 3> flaps;
        bool drawn;
    } cases[] = {
        {Rect(2, 2, 13, 10), kNoFlaps, true},     // right vertex on column 12 < Right, lowest on row Bottom
        {Rect(2, 2, 12, 10), kNoFlaps, false},    // vertex on column Right
        {Rect(2, 2, 13, 9), kNoFlaps, false},     // vertex below row Bottom
        {Rect(3, 2, 13, 10), kNoFlaps, false},    // vertex left of Left
        {Rect(2, 3, 13, 10), kNoFlaps, false},    // vertex above Top
        {Rect(2, 2, 13, 10), kAllFlaps, false},   // the flaps reach further than the vertices
        {Rect(0, -1, 15, 12), kAllFlaps, false},  // flap corner of edge 1 exactly on column Right
        {Rect(0, -1, 16, 12), kAllFlaps, true},   // flap corner of edge 2 on row Bottom
        {Rect(0, -1, 16, 11), kAllFlaps, false},
        {Rect(0, 2, 15, 10), {false, true, false}, false},
        {Rect(0, -1, 15, 12), {true, false, true}, true},  // only the flagged edges are tested
    };
    // Cases come in pairs that differ by one pixel on one side, so a changed comparison in the fit
    // rule fails here. With Right = 15, for example, the flap on edge 1 is refused, and the same
    // clip passes once that edge's flag is off.
    for (const auto& t : cases) {
        EXPECT_EQ(Draw(t.clip, t.flaps), t.drawn)
            << t.clip.Left << " " << t.clip.Top << " " << t.clip.Right << " " << t.clip.Bottom;
    }
}

TEST_F(FitRule, SharpVertexPastTheEdgeLeavesTheFaceOut) {
    // The tip lands on device (5 + 5, 5 + 30) = (10, 35), lower than the flap corners beside it,
    // because slanted flap sides start inward from the tip.
    const TTriangle sharp{TSglPoint{0, 0}, TSglPoint{10, 0}, TSglPoint{5, 30}};
    const TSglPoint origin{5, 5};
    const float angle = Deg(60);
    for (int i = 0; i < 3; ++i) {  // precondition: every flap corner is above row 34, P2 lies on row 35
        TSglPoint ca, cb;
        // The third argument is the vertex opposite the edge: for i = 2 the edge runs from vertex
        // 2 to vertex 0 and vertex 1 is opposite.
        ComputeFlap(sharp[i], sharp[(i + 1) % 3], sharp[(i + 2) % 3], 2, angle, ca, cb);
        ASSERT_LE(FaceToDevice(kPixelPerMm, origin, ca).Y, 34);
        ASSERT_LE(FaceToDevice(kPixelPerMm, origin, cb).Y, 34);
    }
    // Bottom = 34 holds every flap corner but not the tip on row 35, so a rule that looked at flap
    // corners alone would wrongly accept this clip. One row more is enough, since Bottom is
    // inclusive.
    EXPECT_FALSE(
        DrawFace(canvas, kPixelPerMm, Rect(0, 0, 40, 34), {0, 0}, 0, origin, sharp, kAllFlaps, 2, angle, nullptr));
    EXPECT_TRUE(
        DrawFace(canvas, kPixelPerMm, Rect(0, 0, 40, 35), {0, 0}, 0, origin, sharp, kAllFlaps, 2, angle, nullptr));
}

TEST_F(FitRule, FaceLeftOutLeavesTheCanvasUntouched) {
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x)
            page.Set(x, y, RGB(static_cast<uint8_t>(x * 6), static_cast<uint8_t>(y * 6), 77));
    // Taken after the pattern is painted; on a patterned page a stray white or black pixel would
    // show up too.
    const PixelBuffer before = page;
    TBitmap image;
    image.SetPixelFormat(TPixelFormat::pf24bit);
    image.SetSize(5, 4);
    canvas.MoveTo(3, 4);
    // A value other than the SRCAND that drawing an image leaves behind, so a mode set before the
    // fit check would be noticed.
    canvas.CopyMode = SRCPAINT;
    int changes = 0;
    canvas.OnChange = [&] { ++changes; };
    // Right = 12 is the column of two vertices, so the face is refused. An image is passed so that
    // the compositing path, too, has to wait until the fit is decided.
    EXPECT_FALSE(DrawFace(canvas, kPixelPerMm, Rect(0, 0, 12, 40), {0, 0}, 0, TSglPoint{2, 2}, tri, kAllFlaps, 3,
                          Deg(90), &image));
    EXPECT_EQ(changes, 0);
    EXPECT_EQ(canvas.PenX(), 3);
    EXPECT_EQ(canvas.PenY(), 4);
    EXPECT_EQ(canvas.CopyMode, SRCPAINT);
    EXPECT_TRUE(std::equal(before.Data(), before.Data() + 40 * 40 * 3, page.Data()));
}

TEST_F(FitRule, DrawnFaceMarksEveryVertexAndFlapCorner) {
    ASSERT_TRUE(Draw(Rect(0, 0, 40, 40), kAllFlaps, 3, Deg(60), {5, 5}));
    for (int i = 0; i < 3; ++i) {
        TSglPoint ca, cb;
        // Same width and angle as in the Draw call above; the corners are computed afresh and must
        // match the pixels drawn.
        ComputeFlap(tri[i], tri[(i + 1) % 3], tri[(i + 2) % 3], 3, Deg(60), ca, cb);
        for (TSglPoint p : {tri[i], ca, cb}) {
            const TDevPoint d = FaceToDevice(kPixelPerMm, {5, 5}, p);
            EXPECT_EQ(page.Get(d.X, d.Y), clBlack) << i << ": " << p.x << "," << p.y;
        }
    }
    EXPECT_EQ(page.Get(12, 9), clWhite);  // the inside stays blank without an image
}

TEST_F(FitRule, OutlineThenFlapsInEdgeOrder) {
    // the pen ends where the last line went: vertex 2 after the outline, then the end of the last flap
    const struct {
        std::array<bool, 3> flaps;
        TDevPoint pen;
    } cases[] = {
        {kNoFlaps, {15, 13}},
        {{true, false, false}, {15, 5}},
        {{true, true, false}, {15, 13}},
        {kAllFlaps, {5, 5}},
    };
    // Vertices sit on (5, 5), (15, 5) and (15, 13). The flap of edge i ends on vertex (i + 1) % 3,
    // so with all flags set the pen stops on vertex 0, which shows that edge 2 came last.
    for (const auto& t : cases) {
        ASSERT_TRUE(Draw(Rect(0, 0, 40, 40), t.flaps, 3, Deg(90), {5, 5}));
        EXPECT_EQ((TDevPoint{canvas.PenX(), canvas.PenY()}), t.pen);
    }
}

TEST_F(FitRule, FlapWidthZeroRetracesTheEdges) {
    // This is the tightest clip that holds the bare vertices; flaps of width 3 are refused by it,
    // but at width 0 their corners lie on the edges and still fit.
    ASSERT_TRUE(Draw(Rect(2, 2, 13, 10), kAllFlaps, 0));
    int black = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x) black += page.Get(x, y) == clBlack;
    PixelBuffer outlineOnly(40, 40, clWhite);
    TCanvas other(&outlineOnly);
    ASSERT_TRUE(
        DrawFace(other, kPixelPerMm, Rect(2, 2, 13, 10), {0, 0}, 0, {2, 2}, tri, kNoFlaps, 0, Deg(60), nullptr));
    EXPECT_TRUE(std::equal(page.Data(), page.Data() + 40 * 40 * 3, outlineOnly.Data()));
    // Keeps two blank pages from passing as equal.
    EXPECT_GT(black, 20);
}

// Compositing: stretched image inside the outline, everything outside it untouched.
namespace {

// Each channel stays within a byte for any positive size: at w = 300 the red of the last column is
// 40 + 299 * 200 / 300 = 239. A zero size never enters the loops, so nothing is divided by it.
TBitmap& Gradient(TBitmap& bmp, int32_t w, int32_t h) {
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.Pixels().Set(x, y,
                             RGB(static_cast<uint8_t>(40 + x * 200 / w), static_cast<uint8_t>(30 + y * 200 / h),
                                 static_cast<uint8_t>(100 + (x + y) % 50)));
    return bmp;
}

// Signed distances of a pixel from the three outline edges, positive inside.
double InsideMargin(const std::array<TDevPoint, 3>& d, double px, double py) {
    // Twice the signed area; its sign tells which way round the vertices run, so that turned faces
    // also come out positive inside. For (0, 0), (10, 0), (10, 8) it is 80, and the pixel (8, 3)
    // has distances 3, 2 and about 2.7, giving a margin of 2. Two equal vertices would make len 0
    // and the quotient NaN.
    const double area = (d[1].X - d[0].X) * double(d[2].Y - d[0].Y) - (d[1].Y - d[0].Y) * double(d[2].X - d[0].X);
    double m = 1e9;
    for (int i = 0; i < 3; ++i) {
        const TDevPoint a = d[i], b = d[(i + 1) % 3];
        const double len = std::hypot(b.X - a.X, b.Y - a.Y);
        const double cross = ((b.X - a.X) * (py - a.Y) - (b.Y - a.Y) * (px - a.X)) / len;
        m = std::min(m, area > 0 ? cross : -cross);
    }
    return m;
}

}  // namespace

class Compositing : public ::testing::TestWithParam<std::tuple<bool, bool, int, int>> {};

TEST_P(Compositing, ImageInsideOutlineAndBackgroundKept) {
    const auto [turned, patterned, imgW, imgH] = GetParam();
    const DeviceScale scale{101.6f, 101.6f};  // about 4 pixels a millimetre
    const TTriangle tri{TSglPoint{0, 0}, TSglPoint{48, 0}, TSglPoint{24, 41.569218f}};
    const TSglPoint center = turned ? TSglPoint{24, 20.784609f} : TSglPoint{0, 0};
    const float rotation = turned ? 3.1415927f : 0.0f;
    const TSglPoint origin{3.3f, 2.7f};

    PixelBuffer page(230, 200, clWhite);
    TCanvas canvas(&page);
    if (patterned) {
        for (int y = 0; y < page.Height(); ++y)
            for (int x = 0; x < page.Width(); ++x)
                page.Set(x, y,
                         RGB(static_cast<uint8_t>(255 - x % 64), static_cast<uint8_t>(200 + y % 50),
                             static_cast<uint8_t>(180 + (x * y) % 70)));
        canvas.Pen.Color = RGB(255, 0, 0);  // lines of neighbours crossing the box outside the outline
        canvas.MoveTo(0, 190);
        canvas.LineTo(229, 10);
        canvas.MoveTo(5, 0);
        canvas.LineTo(225, 199);
        canvas.Pen.Color = clBlack;
    }
    // Must follow the pattern and the red lines, and precede DrawFace: it is the background for
    // both the AND inside and the untouched pixels outside.
    const PixelBuffer before = page;
    TBitmap image;
    Gradient(image, imgW, imgH);

    ASSERT_TRUE(
        DrawFace(canvas, scale, Rect(0, 0, 230, 200), center, rotation, origin, tri, kNoFlaps, 5, Deg(60), &image));
    EXPECT_EQ(canvas.CopyMode, SRCAND);

    // The expected picture: the image stretched over the box that the vertices span without the origin.
    const TTriangle v = TurnFace(tri, center, rotation);
    std::array<TDevPoint, 3> outline;
    int32_t minX = INT32_MAX, maxX = INT32_MIN, minY = INT32_MAX, maxY = INT32_MIN;
    for (int i = 0; i < 3; ++i) {
        outline[i] = FaceToDevice(scale, origin, v[i]);
        // The box is measured without the origin, which is converted on its own and added
        // afterwards, so its size in pixels does not depend on where the face lies.
        minX = std::min(minX, scale.MmToDevX(v[i].x)), maxX = std::max(maxX, scale.MmToDevX(v[i].x));
        minY = std::min(minY, scale.MmToDevY(v[i].y)), maxY = std::max(maxY, scale.MmToDevY(v[i].y));
    }
    const int32_t x0 = scale.MmToDevX(origin.x) + minX, y0 = scale.MmToDevY(origin.y) + minY;
    // Both end columns and rows belong to the box, hence the + 1: vertices from 0 to 48 mm reach
    // column 192, which makes 193 columns.
    const int32_t w = maxX - minX + 1, h = maxY - minY + 1;
    TBitmap stretched;
    stretched.SetSize(w, h);
    // Stretching with CopyRect itself leaves placement, masking and combining as what is tested,
    // not the quality of the scaling.
    stretched.Canvas().CopyRect(Rect(0, 0, w, h), image.Canvas(), Rect(0, 0, imgW, imgH));

    int inside = 0, outside = 0;
    for (int y = 0; y < page.Height(); ++y)
        for (int x = 0; x < page.Width(); ++x) {
            const double m = InsideMargin(outline, x, y);
            // Pixels within 3 of an edge line are skipped, because the black outline and its
            // rounding decide their colour.
            if (m >= 3) {
                ++inside;
                // The image is ANDed onto the page: on white the image colour comes through
                // unchanged, on the pattern the bits of both are combined.
                const TColor want = before.Get(x, y) & stretched.Pixels().Get(x - x0, y - y0);
                ASSERT_EQ(page.Get(x, y), want) << x << "," << y;
            } else if (m <= -3) {
                ++outside;
                ASSERT_EQ(page.Get(x, y), before.Get(x, y)) << x << "," << y;
            }
        }
    // The triangle covers roughly 16000 of the 46000 pixels, so these floors fail if the margins
    // ever leave too little to compare.
    EXPECT_GT(inside, 2000);
    EXPECT_GT(outside, 20000);
}

// Values are turned, patterned, image width and image height. The 7 by 3 image is enlarged both
// ways; the 1000 by 40 one shrinks across while it grows downwards.
INSTANTIATE_TEST_SUITE_P(Faces, Compositing,
                         ::testing::Values(std::tuple{false, false, 300, 260}, std::tuple{true, false, 300, 260},
                                           std::tuple{false, true, 300, 260}, std::tuple{true, true, 300, 260},
                                           std::tuple{false, false, 7, 3}, std::tuple{true, true, 1000, 40}));

TEST(CompositingMode, FaceWithoutImageKeepsCopyMode) {
    PixelBuffer page(150, 150, clWhite);
    TCanvas canvas(&page);
    canvas.CopyMode = SRCPAINT;
    const TTriangle tri{TSglPoint{0, 0}, TSglPoint{48, 0}, TSglPoint{24, 41.569218f}};
    // The two resolutions differ slightly, and the page leaves room for the flaps; the face must
    // really be drawn, or the kept mode would prove nothing.
    ASSERT_TRUE(DrawFace(canvas, {47.25f, 47.27f}, Rect(0, 0, 150, 150), {0, 0}, 0, {10, 10}, tri, kAllFlaps, 5,
                         Deg(60), nullptr));
    EXPECT_EQ(canvas.CopyMode, SRCPAINT);
}
