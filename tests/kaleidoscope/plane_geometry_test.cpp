/*
 * Checks how a ray from a triangle's centroid is assigned to one of six angular sectors, and where
 * pairs of lines cross. The centroid and the six boundary angles are computed first and feed the
 * ray search, which gives back a sector, a fraction across it and a distance to the side. An
 * equilateral triangle serves for the ordinary cases because its angles and distances can be
 * worked out by hand. Input without a defined answer, such as coinciding corners, endless
 * directions or parallel lines, must raise FloatError instead of returning numbers.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "kaleidoscope/plane_geometry.h"
#include "tests/extended_near.h"

using namespace vorinth;

namespace {

// Side 48 mm, apex below side P0P1: centroid (24, 8 sqrt 3).
const std::vector<TSglPoint> kEquilateral = {SglPoint(0, 0), SglPoint(48, 0), SglPoint(24, 24 * std::sqrt(3.0L))};
// Angles, fractions and coordinates are held to this tolerance; the ray distances use a looser
// 1e-4.
constexpr Extended kTol = 1e-5L;

struct Ray {
    int32_t sector = -1;
    Extended dist = -1;
    Extended frac = -1;
};

// RayToEdge needs the centroid and angles of the same triangle, so they are computed here in that
// order. frac is read as well as written: a ray that falls in no sector leaves it as fracBefore.
Ray Cast(const std::vector<TSglPoint>& tri, Extended theta, Extended fracBefore = -1) {
    Extended cx, cy;
    TriangleCentroid(tri, cx, cy);
    TSectorAngles a;
    VertexAngles(tri, a);
    Ray r;
    r.frac = fracBefore;
    RayToEdge(tri, a, cx, cy, theta, r.sector, r.dist, r.frac);
    return r;
}

}  // namespace

TEST(Geometry, CentroidAndSectorAnglesOfEquilateralTriangle) {
    Extended cx, cy;
    TriangleCentroid(kEquilateral, cx, cy);
    EXPECT_EXTENDED_NEAR(cx, 24.0L, kTol);
    EXPECT_EXTENDED_NEAR(cy, 8 * std::sqrt(3.0L), kTol);

    TSectorAngles a;
    VertexAngles(kEquilateral, a);
    // Even slots point from the centroid to P0, P1 and P2, odd slots to the midpoints of the sides
    // between them. Values lie in [0, 2 pi), so the sequence drops from 11 pi/6 to pi/6 and sector
    // 2 spans the wrap.
    const Extended expected[6] = {7 * Pi / 6, 3 * Pi / 2, 11 * Pi / 6, Pi / 6, Pi / 2, 5 * Pi / 6};
    for (int i = 0; i < 6; ++i) EXPECT_EXTENDED_NEAR(a[i], expected[i], kTol) << "slot " << i;
}

TEST(Geometry, OnlyTheFirstThreePointsCount) {
    std::vector<TSglPoint> five = kEquilateral;
    five.push_back(SglPoint(-500, 900));
    five.push_back(SglPoint(1e6L, -3));
    Extended cx3, cy3, cx5, cy5;
    TriangleCentroid(kEquilateral, cx3, cy3);
    TriangleCentroid(five, cx5, cy5);
    // Exact equality is right here: the same three points go through the same arithmetic, so even
    // the last bit must agree.
    EXPECT_EQ(cx3, cx5);
    EXPECT_EQ(cy3, cy5);
    TSectorAngles a3, a5;
    VertexAngles(kEquilateral, a3);
    VertexAngles(five, a5);
    EXPECT_EQ(a3, a5);
}

TEST(Geometry, RayFindsSectorFractionAndDistanceToSide) {
    const Extended sqrt3 = std::sqrt(3.0L);
    const struct {
        const char* name;
        Extended theta;
        int32_t sector;
        // The fraction is the share of the sector's angle, not of the side's length. In the last
        // row the ray is 0.1 rad short of a sector end and the sector is pi/3 wide, giving 1 - 0.1
        // / 1.0472 = 0.9045.
        Extended frac;
        Extended dist;
    } cases[] = {
        {"0 crosses the wrap-around sector", 0, 2, 0.5L, 16},
        {"2pi", 2 * Pi, 2, 0.5L, 16},
        {"-2pi", -2 * Pi, 2, 0.5L, 16},
        {"pi/2 ends sector 3 at P2", Pi / 2, 3, 1, 16 * sqrt3},
        {"pi", Pi, 5, 0.5L, 16},
        {"4pi/3 hits (16, 0)", 4 * Pi / 3, 0, 0.5L, 16},
        {"5pi/3 hits (32, 0)", 5 * Pi / 3, 1, 0.5L, 16},
        {"boundary ray to M01 goes to the lower sector", 3 * Pi / 2, 0, 1, 8 * sqrt3},
        {"-pi/2 is 3pi/2", -Pi / 2, 0, 1, 8 * sqrt3},
        {"just before the sector 2 boundary at 330 deg", 11 * Pi / 6 - 0.1L, 1, 1 - 0.1L / (Pi / 3), -1},
    };
    for (const auto& c : cases) {
        const Ray r = Cast(kEquilateral, c.theta);
        EXPECT_EQ(r.sector, c.sector) << c.name;
        EXPECT_EXTENDED_NEAR(r.frac, c.frac, kTol) << c.name;
        // A dist of -1 in the table means the distance is not checked for that row.
        if (c.dist > 0) {
            EXPECT_EXTENDED_NEAR(r.dist, c.dist, 1e-4L) << c.name;
        }
    }
}

TEST(Geometry, BoundaryRayBelongsToTheLowerSector) {
    TSectorAngles a;
    VertexAngles(kEquilateral, a);
    // slot k is shared by sectors k - 1 and k; slot 0 by sectors 5 and 0
    const struct {
        // Slot 0 breaks the pattern: it goes to sector 0 with fraction 0, not to sector 5 with
        // fraction 1. A first-match search from sector 0 upwards with both ends included gives
        // just these results.
        int slot, sector;
        Extended frac;
    } cases[] = {{0, 0, 0}, {2, 1, 1}, {3, 2, 1}, {4, 3, 1}, {5, 4, 1}};
    for (const auto& c : cases) {
        const Ray r = Cast(kEquilateral, a[c.slot]);
        EXPECT_EQ(r.sector, c.sector) << "slot " << c.slot;
        EXPECT_EXTENDED_NEAR(r.frac, c.frac, kTol) << "slot " << c.slot;
    }
}

TEST(Geometry, RayOutsideEverySectorKeepsCallersFraction) {
    // Six equal angles: no sector opens anywhere but at 1.0.
    TSectorAngles a;
    a.fill(1.0L);
    Extended cx, cy;
    TriangleCentroid(kEquilateral, cx, cy);
    int32_t sector = 4;
    Extended dist = 0, frac = 0.375L;
    // At 2.0 rad the ray points away from the line y = 0, yet the expected distance is positive,
    // about 15.24.
    RayToEdge(kEquilateral, a, cx, cy, 2.0L, sector, dist, frac);
    EXPECT_EQ(sector, 0);
    EXPECT_EQ(frac, 0.375L);
    // Still measured against side P0P1 (the line y = 0).
    EXPECT_EXTENDED_NEAR(dist, cy / std::sin(2.0L), 1e-4L);
    // Hitting the zero-width sector exactly is 0/0.
    EXPECT_THROW(RayToEdge(kEquilateral, a, cx, cy, 1.0L, sector, dist, frac), FloatError);
}

TEST(Geometry, ThreeEqualPointsHaveAnglesButNoSides) {
    const std::vector<TSglPoint> point = {SglPoint(5, 7), SglPoint(5, 7), SglPoint(5, 7)};
    TSectorAngles a;
    VertexAngles(point, a);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(a[i], i % 2 == 0 ? 0.0L : Pi) << "slot " << i;
    EXPECT_THROW(Cast(point, 1.0L), FloatError);
}

// 1e30 is finite but still rejected: in 80-bit extended precision its neighbouring values lie far
// more than 2 pi apart, so taking off one turn leaves it unchanged.
TEST(Geometry, DirectionsThatNeverComeIntoRangeAreRejected) {
    EXPECT_THROW(Cast(kEquilateral, INFINITY), FloatError);
    EXPECT_THROW(Cast(kEquilateral, NAN), FloatError);
    EXPECT_THROW(Cast(kEquilateral, 1e30L), FloatError);
}

TEST(Geometry, Intersections) {
    using Fn = TSglPoint (*)(Extended, Extended, Extended, Extended);
    const struct {
        const char* name;
        Fn fn;
        // Each line is a slope and an offset. For YX the first line gives y from x and the second
        // x from y, so x = (m2 b1 + b2) / (1 - m1 m2), which is 2.25 / 0.875 in the third row.
        Extended m1, b1, m2, b2;
        TSglPoint expected;
    } cases[] = {
        {"YY y=2x+1, y=-x+4", IntersectYY, 2, 1, -1, 4, {1, 3}},
        {"XX x=2y+1, x=-y+4", IntersectXX, 2, 1, -1, 4, {3, 1}},
        {"YX y=x/2+1, x=y/4+2", IntersectYX, 0.5L, 1, 0.25L, 2,
         SglPoint(2.25L / 0.875L, 0.5L * Sgl(2.25L / 0.875L) + 1)},
        {"YX horizontal and vertical", IntersectYX, 0, 3, 0, -2, {-2, 3}},
        // x = 1/3 rounded to single first; y from the rounded x is 3333333.5, from the exact one 3333333.25.
        {"YY second coordinate from rounded first", IntersectYY, 1e7L, 0, 1e7L - 3, 1, {Sgl(1 / 3.0L), 3333333.5f}},
        {"XX second coordinate from rounded first", IntersectXX, 1e7L, 0, 1e7L - 3, 1, {3333333.5f, Sgl(1 / 3.0L)}},
    };
    for (const auto& c : cases) {
        const TSglPoint p = c.fn(c.m1, c.b1, c.m2, c.b2);
        // Compared exactly, because 3333333.25 and 3333333.5 are adjacent single values and a
        // tolerance would hide which x was used.
        EXPECT_EQ(p.x, c.expected.x) << c.name;
        EXPECT_EQ(p.y, c.expected.y) << c.name;
    }
}

// The second pair is one line given twice, which is refused like two distinct parallels. For YX
// the divisor is 1 - m1 m2, here 1 - 2 * 0.5 = 0.
TEST(Geometry, ParallelLinesRaiseFloatError) {
    EXPECT_THROW(IntersectYY(1, 0, 1, 5), FloatError);
    EXPECT_THROW(IntersectXX(0.5L, 0, 0.5L, 0), FloatError);
    EXPECT_THROW(IntersectYX(2, 0, 0.5L, 1), FloatError);  // y = 2x and x = y/2 + 1
}
