/*
 * Draws cell patterns into triangular face images and checks the pixels that come out. A triangle
 * and a Pattern go in and a TBitmap comes back; with CellIndexPattern the colours name their
 * cells, so ShownCell can read from a pixel which cell was drawn there. The early tests hold both
 * drawers in kDrawers to the same fixed expectations, and the later ones use the literal functions
 * as the reference that the renderer must match byte for byte. Below the bitmaps, PixelCells is
 * compared with PixelCell and FillCells with FillCellsLiteral, as plain cell maps without a
 * palette. Tests that need random input start their own TRandom, so they share only constants.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "kaleidoscope/face_image.h"
#include "tests/extended_near.h"

using namespace vorinth;

namespace {

// As the main window builds it: P0 at the origin, P1 along x, P2 at positive y.
TTriangle MainWindowTriangle(int32_t s1, int32_t s2, int32_t s3) {
    // Law of cosines for the angle at P0, between side s1 (P0 to P1) and side s3 (P0 to P2); s2
    // lies opposite. Sides 30, 50, 40 give (900 + 1600 - 2500) / 2400 = 0, so P2 lands at (0, 40)
    // with the right angle at P0.
    const Extended cosA = Extended(s1 * s1 + s3 * s3 - s2 * s2) / (2 * s1 * s3);
    // The positive root puts P2 at positive y. The sides must be able to close: otherwise cosA
    // leaves -1..1, the root is of a negative number and P2 becomes NaN.
    const Extended sinA = std::sqrt(1 - cosA * cosA);
    return {SglPoint(0, 0), SglPoint(s1, 0), SglPoint(s3 * cosA, s3 * sinA)};
}

// Owns what a PatternView points at.
struct Pattern {
    int32_t W, H;
    std::vector<uint16_t> grid;
    std::vector<TColor> palette;
    // The view refers to this object's vectors, so the Pattern must outlive it, and a view taken
    // before a vector is resized or replaced must not be used afterwards. The tests take a fresh
    // one for each draw.
    PatternView View() const { return {W, H, grid, palette}; }
};

// Cell i holds state i and state i is drawn in a colour that spells i, so a pixel tells its cell.
constexpr uint8_t kTagBlue = 0x40;
// W * H must not exceed 65536: the state is 16 bits wide and the colour has two bytes for the
// index, the low one in red and the high one in green. In a grid 10 wide, cell (5, 3) is index 35
// and gets RGB(35, 0, 0x40). The fixed blue also keeps every cell colour apart from white.
Pattern CellIndexPattern(int32_t W, int32_t H) {
    Pattern p{W, H, std::vector<uint16_t>(W * H), std::vector<TColor>(W * H)};
    for (int32_t i = 0; i < W * H; ++i) {
        p.grid[i] = static_cast<uint16_t>(i);
        p.palette[i] = RGB(static_cast<uint8_t>(i & 255), static_cast<uint8_t>(i >> 8), kTagBlue);
    }
    return p;
}

// The grid is filled before the palette, both from the caller's generator, so each call moves rnd
// on and changes what later draws from it return. A palette colour may happen to be white or to
// occur twice, so these patterns suit comparisons of whole images, not reading cells back.
Pattern RandomPattern(int32_t W, int32_t H, int32_t colours, TRandom& rnd) {
    Pattern p{W, H, std::vector<uint16_t>(W * H), std::vector<TColor>(colours)};
    for (auto& s : p.grid) s = static_cast<uint16_t>(rnd.Next(colours));
    for (auto& c : p.palette) c = rnd.Next(0x1000000);
    return p;
}

// (col, row) of the cell a pixel of a CellIndexPattern image shows, or (-1, -1) for white.
std::pair<int32_t, int32_t> ShownCell(const TBitmap& bmp, int32_t W, int32_t x, int32_t y) {
    // Undoes the colouring of CellIndexPattern, so W must be that pattern's width: red 35 and
    // green 0 give index 35, which for W 10 is column 5, row 3. A foreign colour fails the running
    // test but does not stop it, and the function still returns a pair.
    const TColor c = bmp.Pixels().Get(x, y);
    if (c == clWhite) return {-1, -1};
    EXPECT_EQ(GetBValue(c), kTagBlue) << "pixel " << x << "," << y << " is neither white nor a cell";
    const int32_t i = GetRValue(c) + 256 * GetGValue(c);
    return {i % W, i / W};
}

// Counts by colour alone: a cell whose palette colour is white is not counted.
int32_t DrawnPixels(const TBitmap& bmp) {
    int32_t n = 0;
    for (int32_t y = 0; y < bmp.Height(); ++y)
        for (int32_t x = 0; x < bmp.Width(); ++x) n += bmp.Pixels().Get(x, y) != clWhite;
    return n;
}

bool SamePixels(const TBitmap& a, const TBitmap& b) {
    // The sizes are compared first because the byte count is taken from `a` alone; with unequal
    // sizes memcmp could read past the end of `b`. Three bytes a pixel means both bitmaps must
    // hold 24-bit pixels, as they do after a draw.
    return a.Width() == b.Width() && a.Height() == b.Height() &&
           std::memcmp(a.Pixels().Data(), b.Pixels().Data(), static_cast<size_t>(a.Width()) * a.Height() * 3) == 0;
}

using Draw = std::function<void(const TTriangle&, const PatternView&, TBitmap&, int32_t)>;

// Both ways of drawing, so the behaviour tests hold for each.
const struct {
    const char* name;
    Draw draw;
} kDrawers[] = {
    {"literal",
     [](const TTriangle& t, const PatternView& p, TBitmap& bmp, int32_t w) { MakeFaceImageLiteral(t, p, bmp, w); }},
    {"renderer",
     [](const TTriangle& t, const PatternView& p, TBitmap& bmp, int32_t w) {
         // A new renderer for each image, so nothing kept from an earlier call can help or spoil
         // the result. Reuse of one renderer is covered by RendererFollowsEveryChangeOfItsInputs.
         FaceImageRenderer r;
         r.SetTriangle(t);
         r.MakeFaceImage(p, bmp, w);
     }},
};

const TTriangle kEquilateral48 = MainWindowTriangle(48, 48, 48);

}  // namespace

TEST(FaceImage, EquilateralGeometryAtWidth300) {
    // The 48-unit base is scaled to 300 pixels, a factor of 6.25, so P2 moves from (24, 41.5692)
    // to (150, 259.8076).
    const FaceGeometry g = ComputeFaceGeometry(kEquilateral48, 300, 10, 17);
    EXPECT_EQ(g.Height, 260);
    const TSglPoint expected[3] = {{0, 0}, {300, 0}, {150, 259.81f}};
    for (int i = 0; i < 3; ++i) {
        EXPECT_NEAR(g.Scaled[i].x, expected[i].x, 1e-3) << i;
        // The looser bound on y is needed because the expected 259.81 is itself rounded, about
        // 0.0024 away from 259.8076.
        EXPECT_NEAR(g.Scaled[i].y, expected[i].y, 1e-2) << i;
    }
    // The centroid is the mean of the scaled corners: (0 + 300 + 150) / 3 = 150 and 259.8076 / 3 =
    // 86.603.
    EXPECT_EXTENDED_NEAR(g.Cx, 150, 1e-3L);
    EXPECT_EXTENDED_NEAR(g.Cy, 86.603L, 1e-3L);
    EXPECT_EXTENDED_NEAR(g.Alpha, 1.0391L, 1e-4L);

    // Entry 500 lies just past pi/2, the ray to P2, so it is already in sector 4.
    EXPECT_EQ(g.Rays[500].Sector, 4);
    // With 1999 steps to the full turn, entry 500 lies 500/1999 - 1/4 = 0.000125 of a turn past
    // the ray to P2. Measured against a sector of a sixth of a turn, that is 0.00075.
    EXPECT_EXTENDED_NEAR(g.Rays[500].Frac, 0.00075L, 1e-5L);
    // Entry 1999 is the direction 2pi again.
    EXPECT_EQ(g.Rays[1999].Sector, g.Rays[0].Sector);
    EXPECT_EXTENDED_NEAR(g.Rays[1999].Frac, g.Rays[0].Frac, 1e-9L);
    EXPECT_EXTENDED_NEAR(g.Rays[1999].Dist, g.Rays[0].Dist, 1e-6L);
}

TEST(FaceImage, PixelsShowTheirWedgeCells) {
    const Pattern p = CellIndexPattern(10, 17);
    // A col and row of -1 stand for a white pixel, matching what ShownCell returns for one.
    const struct {
        int32_t x, y, col, row;
    } probes[] = {
        {200, 87, 5, 3},    {100, 87, 5, 3},  // mirror images across the ray to P2
        {150, 10, 9, 15},                     // towards the midpoint of P0P1
        {150, 87, 0, 0},                      // next to the centroid
        {150, 255, -1, -1},                   // near P2, col rounds to W
        {0, 0, -1, -1},                       // outside the triangle
    };
    for (const auto& d : kDrawers) {
        TBitmap bmp;
        d.draw(kEquilateral48, p.View(), bmp, 300);
        EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pf24bit) << d.name;
        ASSERT_EQ(bmp.Width(), 300) << d.name;
        // The size is asserted, not just expected, because the probes below read fixed pixels that
        // a smaller bitmap would not have.
        ASSERT_EQ(bmp.Height(), 260) << d.name;
        for (const auto& pr : probes) {
            const auto [col, row] = ShownCell(bmp, p.W, pr.x, pr.y);
            EXPECT_EQ(col, pr.col) << d.name << " pixel " << pr.x << "," << pr.y;
            EXPECT_EQ(row, pr.row) << d.name << " pixel " << pr.x << "," << pr.y;
        }
    }
}

TEST(FaceImage, PixelOnTheCentroidStaysWhite) {
    // Centroid at (150, 100) exactly, at one pixel per unit.
    const TTriangle t = {SglPoint(0, 0), SglPoint(300, 0), SglPoint(150, 300)};
    const FaceGeometry g = ComputeFaceGeometry(t, 300, 10, 17);
    // The match has to be exact. With the centroid even slightly beside the pixel, (150, 100)
    // would be an ordinary pixel close to the centre, which shows cell (0, 0) like its four
    // neighbours checked below.
    ASSERT_EQ(g.Cx, 150.0L);
    ASSERT_EQ(g.Cy, 100.0L);
    const Pattern p = CellIndexPattern(10, 17);
    for (const auto& d : kDrawers) {
        TBitmap bmp;
        d.draw(t, p.View(), bmp, 300);
        EXPECT_EQ(ShownCell(bmp, p.W, 150, 100).first, -1) << d.name;
        for (const auto& [x, y] : {std::pair{149, 100}, {151, 100}, {150, 99}, {150, 101}})
            EXPECT_EQ(ShownCell(bmp, p.W, x, y), std::pair(0, 0)) << d.name << " " << x << "," << y;
    }
}

TEST(FaceImage, StatesPastThePaletteTakeItsLastColour) {
    // All 170 cells hold state 7 while the palette ends at index 2, so every drawn pixel must come
    // out as RGB(7, 8, 9).
    Pattern p{10, 17, std::vector<uint16_t>(170, 7), {RGB(1, 2, 3), RGB(4, 5, 6), RGB(7, 8, 9)}};
    for (const auto& d : kDrawers) {
        TBitmap bmp;
        d.draw(kEquilateral48, p.View(), bmp, 300);
        int32_t last = 0;
        for (int32_t y = 0; y < bmp.Height(); ++y)
            for (int32_t x = 0; x < bmp.Width(); ++x) {
                const TColor c = bmp.Pixels().Get(x, y);
                ASSERT_TRUE(c == clWhite || c == RGB(7, 8, 9)) << d.name << " " << x << "," << y;
                last += c != clWhite;
            }
        // Guards against an all-white image, which would pass the colour check above. The triangle
        // covers about 300 * 260 / 2 = 39000 pixels, so 10000 leaves ample room.
        EXPECT_GT(last, 10000) << d.name;
    }
}

TEST(FaceImage, EmptyPaletteLeavesTheImageWhite) {
    const Pattern p{10, 17, std::vector<uint16_t>(170, 0), {}};
    for (const auto& d : kDrawers) {
        TBitmap bmp;
        d.draw(kEquilateral48, p.View(), bmp, 300);
        // The height shows that the call ran and sized the bitmap; without it, a draw that did
        // nothing at all would also count as zero drawn pixels.
        EXPECT_EQ(bmp.Height(), 260) << d.name;
        EXPECT_EQ(DrawnPixels(bmp), 0) << d.name;
    }
}

TEST(FaceImage, FailedCallLeavesTheBitmapAsItWas) {
    const Pattern p = CellIndexPattern(10, 17);
    const struct {
        const char* name;
        TTriangle t;
        int32_t w;
    } cases[] = {
        {"vertices on one vertical", {SglPoint(5, 0), SglPoint(5, 10), SglPoint(5, 20)}, 300},
        {"one point", {SglPoint(5, 7), SglPoint(5, 7), SglPoint(5, 7)}, 300},
        {"no triangle handed over yet", TTriangle{}, 300},
        {"width 0 has sides of no length", kEquilateral48, 0},
    };
    for (const auto& d : kDrawers)
        for (const auto& c : cases) {
            TBitmap bmp;
            // An odd size, one marked pixel and the untouched pixel format make any early change
            // visible. To pass, a drawer has to finish everything that can raise FloatError before
            // it resizes, converts or paints the bitmap.
            bmp.SetSize(7, 4);
            bmp.Pixels().Set(3, 2, RGB(9, 9, 9));
            EXPECT_THROW(d.draw(c.t, p.View(), bmp, c.w), FloatError) << d.name << ": " << c.name;
            EXPECT_EQ(bmp.Width(), 7) << d.name << ": " << c.name;
            EXPECT_EQ(bmp.Height(), 4) << d.name << ": " << c.name;
            EXPECT_EQ(bmp.Pixels().Get(3, 2), RGB(9, 9, 9)) << d.name << ": " << c.name;
            EXPECT_EQ(bmp.PixelFormat(), TPixelFormat::pfDevice) << d.name << ": " << c.name;
        }
}

TEST(FaceImage, MisfitArgumentsAreRejected) {
    const Pattern p = CellIndexPattern(10, 17);
    Pattern shortGrid = p;
    // One entry short of the 10 * 17 = 170 cells that the view's W and H announce.
    shortGrid.grid.resize(169);
    for (const auto& d : kDrawers) {
        TBitmap bmp;
        EXPECT_THROW(d.draw(kEquilateral48, shortGrid.View(), bmp, 300), std::invalid_argument) << d.name;
        // A negative width is refused as an argument, whereas width 0 gets as far as the geometry
        // and ends in FloatError, as the test above expects.
        EXPECT_THROW(d.draw(kEquilateral48, p.View(), bmp, -5), std::invalid_argument) << d.name;
        // Both calls share this bitmap, so one check shows that neither of them sized it.
        EXPECT_EQ(bmp.Width(), 0) << d.name;
    }
}

TEST(FaceImage, RendererMatchesLiteralBitForBit) {
    const struct {
        const char* name;
        TTriangle t;
    } triangles[] = {
        {"48-48-48", kEquilateral48},
        {"60-48-30", MainWindowTriangle(60, 48, 30)},
        {"obtuse 100-40-70", MainWindowTriangle(100, 40, 70)},
        {"nearly flat 199-100-100", MainWindowTriangle(199, 100, 100)},
    };
    TRandom rnd;
    const Pattern patterns[] = {RandomPattern(10, 17, 16, rnd), RandomPattern(100, 173, 256, rnd)};
    for (const auto& tri : triangles)
        for (const int32_t w : {1, 2, 300, 1000})
            for (const auto& p : patterns)
                for (const FaceFill fill : {FaceFill::None, FaceFill::Triangle, FaceFill::Box}) {
                    // The fills at large widths are compared map for map below, much faster.
                    if (fill != FaceFill::None && w > 300) continue;
                    const std::string what = std::string(tri.name) + " w=" + std::to_string(w) +
                                             " W=" + std::to_string(p.W) + " fill " +
                                             std::to_string(static_cast<int>(fill));
                    TBitmap literal, fast;
                    MakeFaceImageLiteral(tri.t, p.View(), literal, w, fill);
                    // Made anew for every combination, so a mismatch comes from these inputs alone
                    // and not from the order of the loops.
                    FaceImageRenderer r;
                    r.SetTriangle(tri.t);
                    r.SetFill(fill);
                    r.MakeFaceImage(p.View(), fast, w);
                    EXPECT_TRUE(SamePixels(literal, fast)) << what;
                    // Only wide images must show something: at 1 or 2 pixels an image may be white
                    // throughout, and there the comparison with the literal is all that counts.
                    if (w >= 300) {
                        EXPECT_GT(DrawnPixels(fast), 0) << what;
                    }
                }
}

TEST(FaceImage, RendererFollowsEveryChangeOfItsInputs) {
    TRandom rnd;
    Pattern p = RandomPattern(100, 173, 256, rnd);
    TTriangle t = MainWindowTriangle(60, 48, 30);
    // This one renderer lives through all the steps, so anything it keeps from one image to the
    // next meets each change below. The literal drawing starts from nothing each time and gives
    // the right answer for the current inputs.
    FaceImageRenderer r;
    r.SetTriangle(t);
    int32_t w = 300;
    FaceFill fill = FaceFill::None;

    const auto expectSame = [&](const char* step) {
        // Fresh bitmaps for each step: a drawing leaves uncovered pixels as they were, so reused
        // ones could carry colours over from the step before.
        TBitmap literal, fast;
        MakeFaceImageLiteral(t, p.View(), literal, w, fill);
        r.MakeFaceImage(p.View(), fast, w);
        EXPECT_TRUE(SamePixels(literal, fast)) << step;
    };
    // The steps build on each other, so their order matters. Triangle and fill must be changed
    // both in the local variable, for the literal call, and through the renderer's setter; pattern
    // and width are passed with each draw. The step from 37 x 64 to 64 x 37 keeps 2368 cells, so a
    // renderer that compared only the cell count would go on using the wrong map.
    const struct {
        const char* step;
        std::function<void()> change;
    } steps[] = {
        {"first image", [] {}},
        {"same inputs again", [] {}},
        {"the view's fill",
         [&] {
             fill = FaceFill::Triangle;
             r.SetFill(fill);
         }},
        {"new generation",
         [&] {
             // Rewrites the grid in place, so its address and size stay the same and only the
             // contents tell that it changed. Every state does change: s would stay put only if 6s
             // + 3 were a multiple of 256, and 6s + 3 is odd.
             for (auto& s : p.grid) s = static_cast<uint16_t>((s * 7 + 3) % 256);
         }},
        {"new palette",
         [&] {
             // Flips bits in all three colour bytes, so every colour differs from before, while
             // the top byte stays as it was.
             for (auto& c : p.palette) c ^= 0x00A5A5A5;
         }},
        {"fewer colours, old states stay", [&] { p.palette.resize(16); }},
        {"width 1000", [&] { w = 1000; }},
        {"back to width 300", [&] { w = 300; }},
        {"new triangle",
         [&] {
             t = MainWindowTriangle(100, 40, 70);
             r.SetTriangle(t);
         }},
        {"same size triangle handed over again", [&] { r.SetTriangle(t); }},
        {"the sheet's fill",
         [&] {
             fill = FaceFill::Box;
             r.SetFill(fill);
         }},
        {"resolution 37", [&] { p = RandomPattern(37, 64, 40, rnd); }},
        {"same cell count, other shape", [&] { p = RandomPattern(64, 37, 40, rnd); }},
        {"other height only", [&] { p = RandomPattern(64, 40, 40, rnd); }},
        {"equilateral",
         [&] {
             t = kEquilateral48;
             r.SetTriangle(t);
         }},
    };
    for (const auto& s : steps) {
        s.change();
        expectSame(s.step);
    }
    EXPECT_EQ(r.Triangle(), t);
}

TEST(FaceImage, RendererTakesFirstThreePointsAndKeepsForeignPixels) {
    // The two extra points lie far from the triangle, so taking either of them into account would
    // change the scaling and the image.
    std::vector<TSglPoint> five(kEquilateral48.begin(), kEquilateral48.end());
    five.push_back(SglPoint(1000, 1000));
    five.push_back(SglPoint(-1000, 5));
    FaceImageRenderer r;
    r.SetTriangle(five);
    EXPECT_EQ(r.Triangle(), kEquilateral48);

    // A bitmap that is not fresh keeps whatever the image does not cover, in both ways of drawing.
    const Pattern p = CellIndexPattern(10, 17);
    TBitmap literal, fast;
    for (TBitmap* b : {&literal, &fast}) {
        // Exactly the size a 300-pixel drawing of this triangle needs, so the old pixels stay in
        // place under it. Pixel (0, 0) lies outside the drawn cells and must therefore keep the
        // fill colour.
        b->SetSize(300, 260);
        b->Pixels().Fill(RGB(0, 0, 0xEE));
    }
    MakeFaceImageLiteral(kEquilateral48, p.View(), literal, 300);
    r.MakeFaceImage(p.View(), fast, 300);
    EXPECT_EQ(fast.Pixels().Get(0, 0), RGB(0, 0, 0xEE));
    EXPECT_TRUE(SamePixels(literal, fast));
}

namespace {

// Any triangle at all: the three points in either turning direction.
TTriangle RandomTriangle(TRandom& rnd) {
    // Coordinates come in steps of a thousandth. Nothing here excludes corners that lie almost on
    // one line, so callers must be ready for FloatError from the geometry.
    const auto coord = [&] { return static_cast<Extended>(rnd.Next(200000)) / 1000; };
    return {SglPoint(coord(), coord()), SglPoint(coord(), coord()), SglPoint(coord(), coord())};
}

// A main-window triangle from three random sides that can close.
TTriangle RandomSides(TRandom& rnd) {
    for (;;) {
        const int32_t a = 10 + rnd.Next(191), b = 10 + rnd.Next(191), c = 10 + rnd.Next(191);
        // Draws again until each side is shorter than the other two together. The strict
        // comparison also drops flat cases such as 10, 10, 20, where all three corners would lie
        // on one line.
        if (a < b + c && b < a + c && c < a + b) return MainWindowTriangle(a, b, c);
    }
}

// The first pixel where the fast map and PixelCell disagree, as text, or "" when none does.
std::string FirstMismatch(const TTriangle& t, int32_t w, int32_t W, int32_t H) {
    // A FloatError from the geometry passes through to the caller, which decides whether the
    // triangle was allowed to fail.
    const FaceGeometry g = ComputeFaceGeometry(t, w, W, H);
    const std::vector<int32_t> cells = PixelCells(g, W, H, w);
    // Checked before the loop, which reads the map row by row at y * w + x and relies on there
    // being w * Height entries.
    if (cells.size() != static_cast<size_t>(w) * g.Height) return "map size " + std::to_string(cells.size());
    for (int32_t y = 0; y < g.Height; ++y)
        for (int32_t x = 0; x < w; ++x) {
            const int32_t literal = PixelCell(g, W, H, x, y), fast = cells[static_cast<size_t>(y) * w + x];
            if (literal != fast)
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + ": " + std::to_string(fast) +
                       " instead of " + std::to_string(literal);
        }
    return "";
}

}  // namespace

TEST(FaceImage, FastMapMatchesPixelCellOnChosenTriangles) {
    const struct {
        const char* name;
        TTriangle t;
        int32_t w;
        int32_t W;
    } cases[] = {
        {"equilateral, largest grid", kEquilateral48, 1200, 500},
        {"equilateral, smallest grid", kEquilateral48, 400, 10},
        {"obtuse 100-40-70", MainWindowTriangle(100, 40, 70), 1200, 100},
        {"nearly flat 199-100-100", MainWindowTriangle(199, 100, 100), 1200, 100},
        {"needle 200-199-2", MainWindowTriangle(200, 199, 2), 1200, 37},
        {"right angle 30-50-40", MainWindowTriangle(30, 50, 40), 400, 500},
        // Centroid on a pixel: a row and a column pass through it exactly, ties everywhere.
        {"centroid on a pixel", {SglPoint(0, 0), SglPoint(300, 0), SglPoint(150, 300)}, 300, 10},
        {"turning the other way", {SglPoint(0, 0), SglPoint(24, 41.5692f), SglPoint(48, 0)}, 400, 100},
        {"grid of one cell", kEquilateral48, 200, 1},
        {"no grid", kEquilateral48, 200, 0},
    };
    for (const auto& c : cases) {
        // Grid height follows from the width: 10 gives 17, 100 gives 173 and 500 gives 866. Width
        // 1 gives 2 rows, and width 0 gives a grid without cells, which both ways must handle
        // alike.
        const int32_t H = Round(std::sqrt(3.0L) * c.W);
        EXPECT_EQ(FirstMismatch(c.t, c.w, c.W, H), "") << c.name;
    }
}

TEST(FaceImage, FastMapMatchesPixelCellOnRandomTriangles) {
    TRandom rnd;
    for (int32_t i = 0; i < 40; ++i) {
        // Alternates between triangles the main window could build and free ones, which may turn
        // either way and need no horizontal side.
        const TTriangle t = i % 2 == 0 ? RandomSides(rnd) : RandomTriangle(rnd);
        const int32_t w = 1 + rnd.Next(400), W = 10 + rnd.Next(491), H = Round(std::sqrt(3.0L) * W);
        std::string what = "case " + std::to_string(i) + " w=" + std::to_string(w) + " W=" + std::to_string(W);
        try {
            // An empty text means that the maps agree; otherwise the failure shows the first
            // differing pixel next to the case's number and sizes.
            EXPECT_EQ(FirstMismatch(t, w, W, H), "") << what;
        } catch (const FloatError&) {
            // A random triangle can be one the ray lookup rejects; the renderer's failure is tested elsewhere.
        }
    }
}

// The fills leave every pixel that shows a cell as the designed image has it, and colour the
// others from the nearest cell: all of the image for the sheet, what touches the triangle for the
// view. The first row of a triangle with a horizontal side was mostly white.
TEST(FaceImageFill, ColoursThePixelsBesideTheTriangleFromItsEdge) {
    const Pattern p = CellIndexPattern(10, 17);
    const TTriangle triangles[] = {kEquilateral48, MainWindowTriangle(50, 60, 70), MainWindowTriangle(30, 40, 60)};
    for (const TTriangle& t : triangles)
        for (const int32_t w : {120, 300}) {
            SCOPED_TRACE(std::to_string(w) + " px");
            TBitmap designed;
            MakeFaceImageLiteral(t, p.View(), designed, w);
            int32_t whiteInFirstRow = 0;
            for (int32_t x = 0; x < w; ++x) whiteInFirstRow += designed.Pixels().Get(x, 0) == clWhite;
            // Makes sure there is something to fill; with no white in the first row, the later
            // demand for less white there could not be met.
            EXPECT_GT(whiteInFirstRow, 0);
            for (const FaceFill fill : {FaceFill::Box, FaceFill::Triangle}) {
                FaceImageRenderer r;
                r.SetTriangle(t);
                r.SetFill(fill);
                TBitmap filled;
                r.MakeFaceImage(p.View(), filled, w);
                ASSERT_EQ(filled.Height(), designed.Height());
                int32_t white = 0, outsideWhite = 0;
                for (int32_t y = 0; y < filled.Height(); ++y)
                    for (int32_t x = 0; x < w; ++x) {
                        const TColor d = designed.Pixels().Get(x, y), f = filled.Pixels().Get(x, y);
                        if (d != clWhite) {
                            // A fill may only add: a pixel that already shows a cell keeps its
                            // colour.
                            ASSERT_EQ(f, d) << x << "," << y;
                        }
                        if (f == clWhite) ++white;
                        // Called for the check inside it, which fails on a colour that is neither
                        // white nor tagged as a cell; the returned pair is not needed.
                        ShownCell(filled, p.W, x, y);  // white or some cell's colour
                    }
                // Counts the first row only, as whiteInFirstRow does for the unfilled image, so
                // the two can be compared.
                for (int32_t x = 0; x < w; ++x) outsideWhite += filled.Pixels().Get(x, 0) == clWhite;
                if (fill == FaceFill::Box) {
                    EXPECT_EQ(white, 0);
                }
                // The view keeps paper around the triangle, but its edge row has none left.
                if (fill == FaceFill::Triangle) {
                    EXPECT_GT(white, 0);
                    EXPECT_LT(outsideWhite, whiteInFirstRow);
                }
            }
        }
}

// The nearest cell, counted in steps to any of the eight neighbours, on a small map.
TEST(FaceImageFill, NearestCellsTakeTheClosestAndStayInTheWantedPixels) {
    // Three rows of five pixels with cell 7 at index 5 and cell 9 at index 9; -1 marks a pixel
    // without a cell.
    const int32_t w = 5;
    const std::vector<int32_t> cells = {-1, -1, -1, -1, -1,  //
                                        7,  -1, -1, -1, 9,   //
                                        -1, -1, -1, -1, -1};
    std::vector<bool> all(cells.size(), true);
    // The result holds only what was filled in, so the two pixels that already had a cell read -1.
    // A diagonal step counts as one: index 1 is one step from the 7. The middle column is two
    // steps from both, and there the 7 wins.
    EXPECT_EQ(NearestCellsOf(cells, w, all), (std::vector<int32_t>{7, 7, 7, 9, 9, -1, 7, 7, 9, -1, 7, 7, 7, 9, 9}));
    std::vector<bool> wall = all;
    for (const int i : {2, 7, 12}) wall[static_cast<size_t>(i)] = false;  // a column no fill crosses
    // The excluded column stays -1, and the pixels on either side of it get the same cells as
    // before.
    EXPECT_EQ(NearestCellsOf(cells, w, wall), (std::vector<int32_t>{7, 7, -1, 9, 9, -1, 7, -1, 9, -1, 7, 7, -1, 9, 9}));
}

// The fill that visits only the pixels along the edges against the one that asks every pixel,
// cell for cell, on the view's large widths and on triangles of every shape and turning direction.
TEST(FaceImageFill, EdgeFillMatchesLiteralFill) {
    struct Case {
        std::string name;
        TTriangle t;
        int32_t w, W;
    };
    std::vector<Case> cases = {
        {"equilateral", kEquilateral48, 1200, 100},
        {"obtuse 100-40-70", MainWindowTriangle(100, 40, 70), 1200, 100},
        {"nearly flat 199-100-100", MainWindowTriangle(199, 100, 100), 1200, 37},
        {"needle 200-199-2", MainWindowTriangle(200, 199, 2), 1200, 37},
        {"right angle 30-50-40", MainWindowTriangle(30, 50, 40), 400, 500},
        {"centroid on a pixel", {SglPoint(0, 0), SglPoint(300, 0), SglPoint(150, 300)}, 300, 10},
        {"turning the other way", {SglPoint(0, 0), SglPoint(24, 41.5692f), SglPoint(48, 0)}, 400, 100},
        {"vertical side", {SglPoint(0, 0), SglPoint(0, 40), SglPoint(30, 10)}, 400, 100},
        {"narrow image", kEquilateral48, 3, 10},
    };
    TRandom rnd;
    for (int32_t i = 0; i < 12; ++i)
        cases.push_back({"random " + std::to_string(i), i % 2 == 0 ? RandomSides(rnd) : RandomTriangle(rnd),
                         1 + rnd.Next(600), 10 + rnd.Next(200)});
    for (const Case& c : cases) {
        // The same relation of height to width as in the map tests, so W 37 gives 64 rows.
        const int32_t H = Round(std::sqrt(3.0L) * c.W);
        FaceGeometry g;
        try {
            g = ComputeFaceGeometry(c.t, c.w, c.W, H);
        } catch (const FloatError&) {
            continue;  // a random triangle the ray lookup rejects has no image to fill
        }
        const std::vector<int32_t> cells = PixelCells(g, c.W, H, c.w);
        for (const FaceFill fill : {FaceFill::Triangle, FaceFill::Box}) {
            SCOPED_TRACE(c.name + (fill == FaceFill::Box ? ", box" : ", triangle"));
            // The literal fill returns a whole map with -1 for pixels it leaves alone, while
            // FillCells returns only pairs of pixel and cell. The pairs are spread over a map of
            // -1 below so that the two can be compared directly.
            const std::vector<int32_t> literal = FillCellsLiteral(g.Scaled, cells, c.w, fill);
            std::vector<int32_t> fast(cells.size(), -1);
            for (const auto& [pixel, cell] : FillCells(g.Scaled, cells, c.w, fill)) {
                // Without this check a pixel listed twice with the same cell would go unnoticed,
                // since the second entry overwrites the first.
                ASSERT_EQ(fast[static_cast<size_t>(pixel)], -1) << "pixel " << pixel << " filled twice";
                fast[static_cast<size_t>(pixel)] = cell;
            }
            EXPECT_EQ(fast, literal);
            // Two maps with nothing filled would also be equal, so at least one pixel must have
            // received a cell.
            EXPECT_GT(std::count_if(literal.begin(), literal.end(), [](int32_t v) { return v >= 0; }), 0);
        }
    }
}
