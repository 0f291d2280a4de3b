/*
 * Draws on small in-memory surfaces and judges the result by counting and reading pixels. A canvas
 * test binds a TCanvas to a PixelBuffer, sets pen, brush or copy mode, draws, and then looks
 * through either object, since both show the same pixels. Copying is checked by hand-made cases
 * and by random rectangles compared with a slow reference copy written here. The last test looks
 * at a bitmap's raw rows, where the order of the colour bytes matters.
 */
#include <gtest/gtest.h>

#include "base/canvas.h"

using namespace vorinth;

namespace {
// Covers the whole surface, so an exact count also catches stray pixels painted away from the
// expected place.
int CountColor(const PixelBuffer& b, TColor c) {
    int n = 0;
    for (int y = 0; y < b.Height(); ++y)
        for (int x = 0; x < b.Width(); ++x) n += b.Get(x, y) == c;
    return n;
}
}  // namespace

TEST(Canvas, NewCanvasHasBlackPenWhiteBrushAndSrcCopy) {
    PixelBuffer buf(4, 4);
    TCanvas c(&buf);
    EXPECT_EQ(c.Pen.Color, clBlack);
    EXPECT_EQ(c.Pen.Width, 1);
    EXPECT_EQ(c.Brush.Color, clWhite);
    EXPECT_EQ(c.CopyMode, SRCCOPY);
}

TEST(Canvas, LineToLeavesItsEndPixelAndMovesThePen) {
    // The pixel count is the longer of the two axis distances: 0,0 to 9,3 gives 9, and a line to
    // its own start gives 0.
    const struct {
        int x0, y0, x1, y1, pixels;
    } cases[] = {
        {1, 1, 8, 1, 7}, {8, 1, 1, 1, 7}, {2, 0, 2, 9, 9}, {0, 0, 9, 9, 9},
        {9, 0, 0, 9, 9}, {0, 0, 9, 3, 9}, {3, 3, 3, 3, 0},
    };
    for (const auto& t : cases) {
        PixelBuffer buf(10, 10);
        TCanvas c(&buf);
        c.MoveTo(t.x0, t.y0);
        c.LineTo(t.x1, t.y1);
        EXPECT_EQ(CountColor(buf, clBlack), t.pixels) << t.x0 << "," << t.y0 << "->" << t.x1 << "," << t.y1;
        // The end pixel is left for the next LineTo, which starts there; a line joined to this one
        // paints it.
        EXPECT_EQ(c.Pixel(t.x1, t.y1), clWhite);
        // A line of no length has its start on the unpainted end pixel, so only longer lines can
        // be asked for a black start.
        if (t.pixels) {
            EXPECT_EQ(c.Pixel(t.x0, t.y0), clBlack);
        }
        EXPECT_EQ(c.PenX(), t.x1);
        EXPECT_EQ(c.PenY(), t.y1);
    }
}

TEST(Canvas, LinesAreClippedToTheSurface) {
    PixelBuffer buf(5, 5);
    TCanvas c(&buf);
    // Of the 30 steps in row 2 only x 0 to 4 lie on the surface, hence 5 pixels.
    c.MoveTo(-10, 2);
    c.LineTo(20, 2);
    EXPECT_EQ(CountColor(buf, clBlack), 5);
}

// A closed outline of slanted lines must hold a 4-connected flood fill: the diagonal steps of
// the lines leave no gap that a fill moving only horizontally and vertically could slip through.
TEST(Canvas, FloodFillDoesNotLeakThroughDiagonalOutline) {
    const int pts[][6] = {{2, 2, 37, 9, 15, 30}, {20, 1, 38, 38, 1, 25}, {0, 0, 39, 1, 1, 39}};
    for (const auto& p : pts) {
        PixelBuffer buf(40, 40);
        TCanvas c(&buf);
        // Starting at the third corner and ending there closes the triangle. Each line paints its
        // first pixel, which is the end the line before left out, so no corner stays open.
        c.MoveTo(p[4], p[5]);
        c.LineTo(p[0], p[1]);
        c.LineTo(p[2], p[3]);
        c.LineTo(p[4], p[5]);
        // The fill has the outline's colour. A corner of the surface is skipped when it is no
        // longer white, either because an earlier fill reached it or because the outline covers
        // it, as at 0,0 in the third triangle.
        c.Brush.Color = clBlack;
        // fill the outside from the corners, as the face compositing does
        for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 39}, {39, 39}})
            if (c.Pixel(x, y) == clWhite) c.FloodFill(x, y, clWhite, TFillStyle::fsSurface);
        // a point well inside stays white
        const int cx = (p[0] + p[2] + p[4]) / 3, cy = (p[1] + p[3] + p[5]) / 3;
        // The mean of the corners lies inside: for the first triangle 54 / 3 = 18 and 41 / 3 = 13.
        // Had the fill leaked, this pixel would be black.
        EXPECT_EQ(c.Pixel(cx, cy), clWhite);
        EXPECT_GT(CountColor(buf, clWhite), 50);
    }
}

TEST(Canvas, FloodFillSurfaceRepaintsOnlyTheConnectedColour) {
    PixelBuffer buf(6, 3);
    TCanvas c(&buf);
    c.SetPixel(2, 0, clBlack);
    c.SetPixel(2, 1, clBlack);
    c.SetPixel(2, 2, clBlack);
    c.Brush.Color = RGB(255, 0, 0);
    c.FloodFill(0, 0, clWhite, TFillStyle::fsSurface);
    // The black column at x 2 is a wall; left of it lie 2 columns of 3 rows, and the right side
    // must stay white.
    EXPECT_EQ(CountColor(buf, RGB(255, 0, 0)), 6);
    EXPECT_EQ(c.Pixel(3, 1), clWhite);
    // starting on a pixel of another colour changes nothing
    c.Brush.Color = RGB(0, 255, 0);
    // The start pixel is black, not the white that the call names, so there is no region to
    // repaint.
    c.FloodFill(2, 1, clWhite, TFillStyle::fsSurface);
    EXPECT_EQ(CountColor(buf, RGB(0, 255, 0)), 0);
}

TEST(Canvas, FillRectUsesTheBrushAndExcludesRightAndBottom) {
    PixelBuffer buf(5, 5);
    TCanvas c(&buf);
    c.Brush.Color = RGB(1, 2, 3);
    c.FillRect(Rect(1, 1, 3, 4));
    // Columns 1 and 2 by rows 1 to 3 make 6 pixels.
    EXPECT_EQ(CountColor(buf, RGB(1, 2, 3)), 6);
    EXPECT_EQ(c.Pixel(3, 1), clWhite);
    EXPECT_EQ(c.Pixel(1, 4), clWhite);
    c.FillRect(Rect(-5, -5, 50, 50));  // clipped, no fault
    EXPECT_EQ(CountColor(buf, RGB(1, 2, 3)), 25);
}

TEST(Canvas, PixelOutsideIsInvalid) {
    PixelBuffer buf(2, 2);
    TCanvas c(&buf);
    EXPECT_EQ(c.Pixel(-1, 0), clInvalid);
    EXPECT_EQ(c.Pixel(2, 0), clInvalid);
    EXPECT_EQ(c.Pixel(1, 1), clWhite);
}

TEST(Canvas, CopyModesCombineBitByBit) {
    // Both colours have bits set and clear in every byte pair, so the modes give distinct results:
    // the AND is 0x120C00, the OR 0x7BFCFF, the inverse 0xA5C30F.
    const TColor s = 0x5A3CF0, d = 0x33CC0F;
    const struct {
        TCopyMode mode;
        TColor result;
    } cases[] = {
        {SRCCOPY, s},
        {NOTSRCCOPY, ~s & 0xFFFFFF},
        {SRCAND, s & d},
        {SRCPAINT, s | d},
    };
    for (const auto& t : cases) {
        PixelBuffer sb(3, 2, s), db(6, 4, d);
        TCanvas src(&sb), dst(&db);
        dst.CopyMode = t.mode;
        dst.CopyRect(Rect(0, 0, 6, 4), src, Rect(0, 0, 3, 2));  // stretched twice in both axes
        EXPECT_EQ(CountColor(db, t.result), 24) << std::hex << t.mode;
        EXPECT_EQ(dst.CopyMode, t.mode);  // stays set
    }
}

TEST(Canvas, CopyRectStretchesAndSqueezesByNearestPixel) {
    PixelBuffer sb(2, 2);
    sb.Set(0, 0, 0x0000FF);
    sb.Set(1, 0, 0x00FF00);
    sb.Set(0, 1, 0xFF0000);
    sb.Set(1, 1, 0x000000);
    TCanvas src(&sb);
    PixelBuffer db(4, 4);
    TCanvas dst(&db);
    dst.CopyRect(Rect(0, 0, 4, 4), src, Rect(0, 0, 2, 2));
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(db.Get(x, y), sb.Get(x / 2, y / 2)) << x << "," << y;
    // squeeze back: 4 -> 2 samples the centre-near pixels
    PixelBuffer back(2, 2, clWhite);
    TCanvas b(&back);
    b.CopyRect(Rect(0, 0, 2, 2), dst, Rect(0, 0, 4, 4));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 2; ++x) EXPECT_EQ(back.Get(x, y), sb.Get(x, y));
}

TEST(Canvas, CopyRectLeavesPixelsWhoseSourceIsOffTheSurface) {
    PixelBuffer sb(4, 4, clBlack);
    TCanvas src(&sb);
    PixelBuffer db(4, 4, RGB(9, 9, 9));
    TCanvas dst(&db);
    // Destination column i reads source column 2 + i, so only i 0 and 1 find a pixel, and likewise
    // for rows: 2 x 2 are copied and the other 12 keep their colour.
    dst.CopyRect(Rect(0, 0, 4, 4), src, Rect(2, 2, 6, 6));
    EXPECT_EQ(CountColor(db, clBlack), 4);
    EXPECT_EQ(CountColor(db, RGB(9, 9, 9)), 12);
}

// The copy pixel by pixel as defined: nearest source pixel, combined by the mode, destination left
// alone where the source pixel lies off its surface.
void CopyRectByDefinition(PixelBuffer& dst, const PixelBuffer& src, const TRect& d, const TRect& s, TCopyMode mode) {
    const int64_t dw = d.Width(), dh = d.Height(), sw = s.Width(), sh = s.Height();
    if (dw <= 0 || dh <= 0 || sw <= 0 || sh <= 0) return;
    for (int64_t j = 0; j < dh; ++j)
        for (int64_t i = 0; i < dw; ++i) {
            // Doubling and adding one samples at the middle of the destination pixel. Stretching 2
            // to 4 reads source 0, 0, 1, 1; squeezing 4 to 2 reads 1 and 3.
            const int64_t sx = s.Left + ((2 * i + 1) * sw) / (2 * dw), sy = s.Top + ((2 * j + 1) * sh) / (2 * dh);
            const int64_t x = d.Left + i, y = d.Top + j;
            if (!src.Contains(int32_t(sx), int32_t(sy)) || !dst.Contains(int32_t(x), int32_t(y))) continue;
            const TColor a = dst.Get(int32_t(x), int32_t(y)), b = src.Get(int32_t(sx), int32_t(sy));
            const TColor c = mode == NOTSRCCOPY ? ~b & 0xFFFFFF : mode == SRCAND ? a & b : mode == SRCPAINT ? a | b : b;
            dst.Set(int32_t(x), int32_t(y), c);
        }
}

// Random rectangles, partly off either surface, straight and stretched, in every mode, including a
// copy within one surface.
TEST(Canvas, CopyRectMatchesItsDefinitionPixelForPixel) {
    // A fixed seed gives the same rounds on each run, so a reported round can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed](int n) {
        // The low 8 bits of such a generator repeat quickly, so they are dropped; 24 bits remain,
        // just enough for a colour.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<int32_t>((seed >> 8) % static_cast<uint32_t>(n));
    };
    auto randomFill = [&](PixelBuffer& b) {
        for (int y = 0; y < b.Height(); ++y)
            for (int x = 0; x < b.Width(); ++x) b.Set(x, y, static_cast<TColor>(next(1 << 24)));
    };
    const TCopyMode modes[] = {SRCCOPY, NOTSRCCOPY, SRCAND, SRCPAINT};
    for (int round = 0; round < 400; ++round) {
        PixelBuffer sb(1 + next(20), 1 + next(20)), db(1 + next(20), 1 + next(20));
        randomFill(sb);
        randomFill(db);
        const TCopyMode mode = modes[round % 4];
        const bool within = round % 7 == 0;
        // Corners run from -8 to 21 and sizes from 1 to 24 on surfaces of at most 20, so a
        // rectangle may hang over an edge or miss the surface.
        const TRect d = Rect(next(30) - 8, next(30) - 8, 0, 0);
        TRect r = d;
        r.Right = d.Left + 1 + next(24);
        r.Bottom = d.Top + 1 + next(24);
        TRect s = Rect(next(30) - 8, next(30) - 8, 0, 0);
        const bool straight = round % 2 == 0;
        s.Right = s.Left + (straight ? r.Width() : 1 + next(24));
        s.Bottom = s.Top + (straight ? r.Height() : 1 + next(24));
        PixelBuffer expected = db;
        // The reference runs first and writes to a copy while reading the untouched db. A copy
        // within one surface must therefore act as if its source had been read whole before the
        // first write.
        CopyRectByDefinition(expected, within ? db : sb, r, s, mode);
        TCanvas src(&sb), dst(&db);
        dst.CopyMode = mode;
        dst.CopyRect(r, within ? dst : src, s);
        for (int y = 0; y < db.Height(); ++y)
            for (int x = 0; x < db.Width(); ++x)
                ASSERT_EQ(db.Get(x, y), expected.Get(x, y)) << "round " << round << " at " << x << "," << y;
    }
}

TEST(Bitmap, SizedBitmapIsWhiteWithBgrScanLines) {
    TBitmap bmp;
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetWidth(3);
    bmp.SetHeight(2);
    ASSERT_EQ(bmp.Width(), 3);
    ASSERT_EQ(bmp.Height(), 2);
    for (int y = 0; y < 2; ++y)
        for (int i = 0; i < 9; ++i) EXPECT_EQ(bmp.ScanLine(y)[i], 255);
    bmp.Canvas().SetPixel(1, 1, RGB(10, 20, 30));
    // Three bytes a pixel put the pixel at x 1 at bytes 3 to 5.
    const uint8_t* row = bmp.ScanLine(1);
    EXPECT_EQ(row[3], 30);  // blue
    EXPECT_EQ(row[4], 20);  // green
    EXPECT_EQ(row[5], 10);  // red
    EXPECT_THROW(bmp.ScanLine(2), std::out_of_range);
}
