/*
 * Fills a bitmap with a colour of its own for each pixel, turns it by 180 degrees and compares
 * pixel by pixel, so a mirrored or shifted result cannot pass.
 */
#include <gtest/gtest.h>

#include "base/canvas.h"
#include "sheet/turned_image.h"

using namespace vorinth;

namespace {
// Red and green hold the low bytes of x and y, blue their high bits, so (299, 259) gives 43, 3,
// 0x91. Without blue, x = 0 and x = 256 would look alike.
void Distinct(TBitmap& bmp, int32_t w, int32_t h) {
    bmp.SetPixelFormat(TPixelFormat::pf24bit);
    bmp.SetSize(w, h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            bmp.Pixels().Set(x, y,
                             RGB(static_cast<uint8_t>(x & 0xFF), static_cast<uint8_t>(y & 0xFF),
                                 static_cast<uint8_t>((x >> 8) | ((y >> 8) << 4) | 0x80)));
}
}  // namespace

TEST(TurnedImage, HalfTurnOfEveryPixel) {
    for (auto [w, h] : {std::pair{300, 260}, std::pair{1, 1}, std::pair{3, 2}, std::pair{0, 0}}) {
        TBitmap face, turned;
        Distinct(face, w, h);
        turned.SetSize(5, 5);  // an old picture must not survive
        MakeTurnedImage(face, turned);
        ASSERT_EQ(turned.Width(), w);
        ASSERT_EQ(turned.Height(), h);
        EXPECT_EQ(turned.PixelFormat(), TPixelFormat::pf24bit);
        // For 0x0 this loop does nothing; only size and format are checked.
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(turned.Pixels().Get(x, y), face.Pixels().Get(w - 1 - x, h - 1 - y))
                    << w << "x" << h << " " << x << "," << y;
    }
}

TEST(TurnedImage, NamedCornersOfTheFaceImage) {
    TBitmap face, turned;
    Distinct(face, 300, 260);
    MakeTurnedImage(face, turned);
    EXPECT_EQ(turned.Pixels().Get(0, 0), face.Pixels().Get(299, 259));
    EXPECT_EQ(turned.Pixels().Get(299, 0), face.Pixels().Get(0, 259));
    // Shows that opposite corners differ in the test picture.
    EXPECT_NE(turned.Pixels().Get(0, 0), face.Pixels().Get(0, 0));
}
