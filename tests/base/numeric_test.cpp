/*
 * Pins down rounding, truncation, checked division and the random generator by exact values.
 * Results that do not exist must throw FloatError instead of returning a number.
 */
#include <gtest/gtest.h>

#include "base/numeric.h"

using namespace vorinth;

TEST(Numeric, RoundHalvesGoToEven) {
    // Halves go to the even neighbour, 2.5 to 2 but 3.5 to 4; other values go to the nearest.
    const struct {
        Extended v;
        int32_t r;
    } cases[] = {
        {2.5L, 2},      {3.5L, 4},    {-2.5L, -2}, {-3.5L, -4}, {0.5L, 0}, {1.5L, 2}, {1133.858267716535L, 1134},
        {378.18L, 378}, {2.4999L, 2}, {-0.6L, -1},
    };
    for (const auto& c : cases) EXPECT_EQ(Round(c.v), c.r) << static_cast<double>(c.v);
}

TEST(Numeric, RoundAndTruncRejectWhatHasNoInteger) {
    EXPECT_THROW(Round(1e20L), FloatError);
    EXPECT_THROW(Round(std::numeric_limits<Extended>::quiet_NaN()), FloatError);
    EXPECT_THROW(Trunc(std::numeric_limits<Extended>::infinity()), FloatError);
    EXPECT_EQ(Trunc(-2.9L), -2);
    EXPECT_EQ(Trunc(2.9L), 2);
}

TEST(Numeric, CheckedDivisionThrowsOnZero) {
    EXPECT_THROW(Div(1, 0), FloatError);
    EXPECT_THROW(Div(0, 0), FloatError);
    EXPECT_THROW(Div(-3, -0.0L), FloatError);
    EXPECT_EQ(Div(3, 2), 1.5L);
}

TEST(Numeric, RandomFollowsTheRuntimeGenerator) {
    TRandom r;
    // state 1 after the first step, then 1*134775813+1 = 134775814, ...
    uint32_t state = 0;
    for (int i = 0; i < 1000; ++i) {
        state = state * 134775813u + 1u;
        const int32_t n = 1 + i * 7;
        // The high half of the 64-bit product scales the state to 0 up to n - 1: 134775814 * 256 /
        // 2^32 is 8.03, so 8.
        ASSERT_EQ(r.Next(n), static_cast<int32_t>((static_cast<uint64_t>(state) * n) >> 32)) << i;
    }
    TRandom fresh;
    EXPECT_EQ(fresh.Next(256), 0);  // state 1: 256 / 2^32 rounds down to 0
    EXPECT_EQ(fresh.Next(256), 8);  // state 134775814
    EXPECT_EQ(fresh.State(), 134775814u);
}
