#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "base/numeric.h"
#include "sheet/flap.h"

using namespace vorinth;

namespace {
float Deg(double d) { return static_cast<float>(d / 180.0 * 3.14159265358979323846); }
}  // namespace

TEST(Flap, CornersOnTheSideAwayFromTheThirdVertex) {
    const struct {
        TSglPoint a, b, c;
        int32_t w;
        float angleDeg;
        TSglPoint ca, cb;
    } cases[] = {
        {{0, 0}, {48, 0}, {24, 41.57f}, 5, 60, {2.8868f, -5}, {45.1132f, -5}},
        {{0, 0}, {48, 0}, {24, -41.57f}, 5, 60, {2.8868f, 5}, {45.1132f, 5}},
        {{48, 0}, {0, 0}, {24, 41.57f}, 5, 60, {45.1132f, -5}, {2.8868f, -5}},  // the other winding
        {{0, 0}, {48, 0}, {24, 41.57f}, 5, 90, {0, -5}, {48, -5}},              // a rectangle
        {{0, 0}, {0, 30}, {20, 10}, 3, 90, {-3, 0}, {-3, 30}},                  // vertical edge, C right
        {{0, 0}, {48, 0}, {24, 0}, 5, 60, {2.8868f, -5}, {45.1132f, -5}},       // C on the edge (turn 0) ...
        {{0, 0}, {48, 0}, {-10, 0}, 5, 60, {2.8868f, -5}, {45.1132f, -5}},  // ... or behind A (turn pi): first branch
        {{0, 0}, {4, 0}, {2, 3}, 5, 45, {5, -5}, {-1, -5}},                 // short edge: slants cross
    };
    for (const auto& t : cases) {
        TSglPoint ca, cb;
        ComputeFlap(t.a, t.b, t.c, t.w, Deg(t.angleDeg), ca, cb);
        EXPECT_NEAR(ca.x, t.ca.x, 1e-4) << t.c.x << "," << t.c.y << " " << t.angleDeg;
        EXPECT_NEAR(ca.y, t.ca.y, 1e-4) << t.c.x << "," << t.c.y << " " << t.angleDeg;
        EXPECT_NEAR(cb.x, t.cb.x, 1e-4) << t.c.x << "," << t.c.y << " " << t.angleDeg;
        EXPECT_NEAR(cb.y, t.cb.y, 1e-4) << t.c.x << "," << t.c.y << " " << t.angleDeg;
    }
}

TEST(Flap, WidthZeroCollapsesOntoTheEdge) {
    const TSglPoint a{3.25f, 7.5f}, b{40.125f, 19.75f}, c{10, 30};
    for (float deg : {10.0f, 60.0f, 90.0f}) {
        TSglPoint ca, cb;
        ComputeFlap(a, b, c, 0, Deg(deg), ca, cb);
        EXPECT_EQ(ca, a) << deg;
        EXPECT_EQ(cb, b) << deg;
    }
}

// Whatever the winding and direction, the outer corners lie at the flap width from the edge line,
// opposite the third vertex, each moved width / tan(angle) along the edge toward the other end.
TEST(Flap, GeometryHoldsForArbitraryTriangles) {
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> coord(-100, 100);
    std::uniform_int_distribution<int> width(0, 15), angle(10, 90);
    for (int n = 0; n < 2000; ++n) {
        const TSglPoint a{coord(gen), coord(gen)}, b{coord(gen), coord(gen)}, c{coord(gen), coord(gen)};
        const double ex = b.x - a.x, ey = b.y - a.y, len = std::hypot(ex, ey);
        const double cross = (ex * (c.y - a.y) - ey * (c.x - a.x)) / len;  // signed distance of C
        if (len < 1 || std::abs(cross) < 1) continue;
        const int w = width(gen);
        const float phi = Deg(angle(gen));
        TSglPoint ca, cb;
        ComputeFlap(a, b, c, w, phi, ca, cb);
        const double along = w / std::tan(static_cast<double>(phi));
        for (const auto& [corner, base, sign] : {std::tuple{ca, a, 1.0}, std::tuple{cb, b, -1.0}}) {
            const double side = (ex * (corner.y - a.y) - ey * (corner.x - a.x)) / len;
            const double shift = (ex * (corner.x - base.x) + ey * (corner.y - base.y)) / len;
            ASSERT_NEAR(std::abs(side), w, 2e-3) << n;
            if (w > 0) {
                ASSERT_LT(side * cross, 0) << n;
            }
            ASSERT_NEAR(shift, sign * along, 2e-3) << n;
        }
    }
}
