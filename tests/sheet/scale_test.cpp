#include <gtest/gtest.h>

#include "base/numeric.h"
#include "sheet/scale.h"

using namespace vorinth;

TEST(Scale, MmToDevRoundsHalvesToEven) {
    const struct {
        float dpiX, dpiY, mm;
        int32_t x, y;
    } cases[] = {
        {47.25f, 47.272728f, 48, 89, 89},  // the designed preview on a 8 x 11 inch page
        {47.25f, 47.272728f, 10, 19, 19},
        {600, 600, 48, 1134, 1134},  // round(1133.86)
        {600, 600, 1, 24, 24},
        {127, 127, 0.5f, 2, 2},  // 127 / 25.4 is 5 pixels a millimetre: exact halves
        {127, 127, 1.5f, 8, 8},
        {127, 127, 2.5f, 12, 12},
        {127, 127, -0.5f, -2, -2},  // negative lengths are not clamped
        {127, 254, -1.5f, -8, -15},
    };
    for (const auto& t : cases) {
        const DeviceScale s{t.dpiX, t.dpiY};
        EXPECT_EQ(s.MmToDevX(t.mm), t.x) << t.dpiX << " " << t.mm;
        EXPECT_EQ(s.MmToDevY(t.mm), t.y) << t.dpiY << " " << t.mm;
    }
}

TEST(Scale, UsableOnlyWithBothScalesPositive) {
    EXPECT_TRUE((DeviceScale{47.25f, 47.27f}.Usable()));
    EXPECT_FALSE((DeviceScale{0, 47.27f}.Usable()));
    EXPECT_FALSE((DeviceScale{47.25f, 0}.Usable()));
    EXPECT_FALSE((DeviceScale{}.Usable()));
}

TEST(Calibration, ResizeGivesTheBoxThePageProportions) {
    const struct {
        int32_t boxW, boxH, pageW, pageH, dW, dH;
    } cases[] = {
        {437, 520, 4800, 6600, -59, 0},   // height decides: round(378.18) = 378
        {437, 520, 6600, 4800, 0, -202},  // landscape, width decides: round(317.82) = 318
        {378, 520, 4800, 6600, 0, 0},     // second calibration: round(519.75) = 520
        {437, 508, 4800, 6600, -68, 0},   // round(369.45) = 369 ...
        {369, 508, 4800, 6600, 0, -1},    // ... then round(507.375) = 507 ...
        {369, 507, 4800, 6600, 0, 0},     // ... then nothing
        {480, 660, 4800, 6600, 0, 0},     // equal ratios take the first branch and change nothing
        {0, 520, 4800, 6600, 0, -520},    // a box without width loses its height too
    };
    for (const auto& t : cases) {
        const ClientResize r = CalibrationResize(t.boxW, t.boxH, t.pageW, t.pageH);
        EXPECT_EQ(r.dWidth, t.dW) << t.boxW << "x" << t.boxH << " on " << t.pageW << "x" << t.pageH;
        EXPECT_EQ(r.dHeight, t.dH) << t.boxW << "x" << t.boxH << " on " << t.pageW << "x" << t.pageH;
    }
}

TEST(Calibration, ScaleMapsThePageOntoTheBox) {
    const struct {
        int32_t boxW, boxH, pageW, pageH;
        float dpiX, dpiY, expX, expY;
    } cases[] = {
        {378, 520, 4800, 6600, 600, 600, 47.25f, 47.272728f},
        {437, 318, 6600, 4800, 600, 600, 39.727272f, 39.75f},
        {400, 300, 4800, 3000, 600, 300, 50, 30},  // unequal printer resolutions
        {0, 0, 4800, 6600, 600, 600, 0, 0},        // the empty box: a scale that must not be drawn with
    };
    for (const auto& t : cases) {
        const DeviceScale s = PreviewScale(t.boxW, t.boxH, t.pageW, t.pageH, t.dpiX, t.dpiY);
        EXPECT_EQ(s.DpiX, t.expX) << t.boxW << "x" << t.boxH;
        EXPECT_EQ(s.DpiY, t.expY) << t.boxW << "x" << t.boxH;
    }
}

TEST(Calibration, WholePageMapsOntoWholeBox) {
    const DeviceScale s = PreviewScale(378, 520, 4800, 6600, 600, 600);
    EXPECT_EQ(s.MmToDevX(8 * 25.4f), 378);
    EXPECT_EQ(s.MmToDevY(11 * 25.4f), 520);
}

TEST(Calibration, ZeroPageOrResolutionRaises) {
    EXPECT_THROW(CalibrationResize(437, 520, 0, 6600), FloatError);
    EXPECT_THROW(PreviewScale(378, 520, 4800, 6600, 0, 600), FloatError);
}

// The window's controls need a client area of at least 246 x 509; the preview box is the client area
// less 166 x 19.
TEST(Calibration, WithinLimitsGrowsTheOtherDimensionInstead) {
    const struct Case {
        const char* what;
        int32_t clientW, clientH, boxW, pageW, pageH, maxW;
        ClientResize expected;
    } cases[] = {
        {"portrait page: as without limits", 603, 539, 437, 4800, 6600, 1600, {-59, 0}},
        {"landscape page: the height stays, the width grows", 603, 539, 437, 6600, 4800, 1600, {237, -30}},
        {"landscape on a narrow screen: stretched", 603, 539, 437, 6600, 4800, 700, {97, -30}},
        {"panel dragged wide: the width grows back", 603, 539, 200, 4961, 7016, 1600, {146, -30}},
    };
    for (const Case& c : cases) {
        const ClientLimits limits{246, 509, c.maxW, 1000};
        const int32_t boxH = c.clientH - 19;
        const ClientResize r = CalibrationResizeWithin(c.boxW, boxH, c.clientW, c.clientH, c.pageW, c.pageH, limits);
        EXPECT_EQ(r.dWidth, c.expected.dWidth) << c.what;
        EXPECT_EQ(r.dHeight, c.expected.dHeight) << c.what;
        // Where the proportions could be had, a second calibration changes nothing.
        if (c.clientW + r.dWidth < c.maxW) {
            const ClientResize again =
                CalibrationResizeWithin(c.boxW + r.dWidth, boxH + r.dHeight, c.clientW + r.dWidth,
                                        c.clientH + r.dHeight, c.pageW, c.pageH, limits);
            EXPECT_EQ(again.dWidth, 0) << c.what;
            EXPECT_EQ(again.dHeight, 0) << c.what;
        }
    }
}
