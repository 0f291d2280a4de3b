/*
 * Checks a side clamp with picked cases and a sweep, then the corner points worked out from three
 * side lengths. The sides are whole numbers, so a strict inequality leaves a gap of one at each
 * end.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "sheet/triangle.h"

using namespace vorinth;

TEST(Triangle, ClampKeepsAProperTriangle) {
    // a moved to `moved`, with b and c as the handler finds them for that side
    const struct {
        // The expected value is the nearest one from max(10, |b - c| + 1) to min(200, b + c - 1):
        // 200 against 48, 48 gives 95, and 10 against 100, 48 gives 53.
        int moved, b, c, expect;
    } cases[] = {
        {200, 48, 48, 95}, {96, 48, 48, 95},     {95, 48, 48, 95},  // side 1 against 48, 48
        {10, 100, 48, 53},                                          // side 1, side 2 = 100, side 3 = 48
        {10, 48, 100, 53},                                          // side 3: b = side 1, c = side 2
        {200, 10, 10, 19}, {200, 200, 200, 200}, {10, 10, 200, 191},
    };
    for (const auto& t : cases)
        EXPECT_EQ(ClampSide(t.moved, t.b, t.c), t.expect) << t.moved << " " << t.b << " " << t.c;
}

TEST(Triangle, ClampedSideAlwaysSatisfiesStrictInequality) {
    for (int b = 10; b <= 200; b += 7)
        for (int c = 10; c <= 200; c += 11)
            for (int a = 10; a <= 200; a += 3) {
                const int r = ClampSide(a, b, c);
                ASSERT_LT(r, b + c);
                ASSERT_GT(r, std::abs(b - c));
                // The inequality alone would allow 1 for b = c = 10.
                ASSERT_GE(r, 10);
                ASSERT_LE(r, 200);
            }
}

TEST(Triangle, VerticesFromSides) {
    const struct {
        int s1, s2, s3;
        float x2, y2, tol;
    } cases[] = {
        {48, 48, 48, 24.0f, 41.569218f, 0.0f},
        {60, 48, 30, 18.3f, 23.772043f, 1e-5f},
        {40, 50, 30, 0.0f, 30.0f, 1e-6f},
    };
    for (const auto& t : cases) {
        const TTriangle tri = ComputeTriangle(t.s1, t.s2, t.s3);
        EXPECT_EQ(tri[0], (TSglPoint{0, 0}));
        EXPECT_EQ(tri[1], (TSglPoint{static_cast<float>(t.s1), 0}));
        // Side 3 joins the origin to this corner, so 60, 48, 30 gives x = (3600 + 900 - 2304) /
        // 120 = 18.3. A tolerance of 0 demands equality.
        EXPECT_NEAR(tri[2].x, t.x2, t.tol);
        EXPECT_NEAR(tri[2].y, t.y2, t.tol);
    }
    EXPECT_EQ(ComputeTriangle(48, 48, 48)[2].x, 24.0f);
    EXPECT_EQ(ComputeTriangle(48, 48, 48)[2].y, 41.569218f);
}
