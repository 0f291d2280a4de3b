// Registration marks: where they lie on the paper, when they cannot go there, and the test that keeps
// faces out of their corners.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "sheet/marks.h"

using namespace vorinth;

namespace {

// Shoelace formula: twice the signed area, summed edge by edge, with the modulo joining the last
// corner to the first. For the square (0,0), (2,0), (2,2), (0,2) the terms are 0, 4, 4, 0, giving
// an area of 4.
double Area(const std::vector<PaperPoint>& p) {
    double twice = 0;
    for (size_t i = 0; i < p.size(); ++i) {
        const PaperPoint a = p[i], b = p[(i + 1) % p.size()];
        twice += a.x * b.y - b.x * a.y;
    }
    // The sign only tells the winding, so dropping it lets an outline be listed either way round.
    return std::fabs(twice) / 2;
}

// The border counts as inside, with 1e-12 of slack for rounding, because a mark with no inset lies
// right on the edge of its zone.
bool InsideRect(PaperPoint p, const PaperRect& r) {
    return p.x >= static_cast<double>(r.X) - 1e-12 && p.x <= static_cast<double>(r.X + r.Width) + 1e-12 &&
           p.y >= static_cast<double>(r.Y) - 1e-12 && p.y <= static_cast<double>(r.Y + r.Height) + 1e-12;
}

}  // namespace

// The square's outer corner and each L's corner lie `inset` from the two paper edges they face; the
// filled boxes cover exactly the outline's area, inside it; each mark lies in its own keep-out corner.
TEST(Marks, LieInsetFromTheirCornersWithBarsCoveringTheOutline) {
    struct Case {
        MarkOptions options;
        double w, h;
    };
    for (const Case& c : {Case{{}, 210, 297}, Case{{5, 0.3L, 6}, 297, 210}, Case{{30, 3, 0}, 148, 210}}) {
        const double s = static_cast<double>(c.options.SizeMm), l = static_cast<double>(c.options.LineMm),
                     i = static_cast<double>(c.options.InsetMm);
        const auto marks = MarksOnPaper(c.options, c.w, c.h);
        // Marks and zones are paired by index below: 0 is top left, 1 top right, 2 bottom left.
        const auto zones = MarkKeepOut(c.options, c.w, c.h);
        ASSERT_EQ(marks[0].Outline.size(), 4u);
        ASSERT_EQ(marks[1].Outline.size(), 6u);
        ASSERT_EQ(marks[2].Outline.size(), 6u);
        EXPECT_EQ(marks[0].Corner, MarkCorner::TopLeft);
        EXPECT_EQ(marks[1].Corner, MarkCorner::TopRight);
        EXPECT_EQ(marks[2].Corner, MarkCorner::BottomLeft);
        EXPECT_DOUBLE_EQ(Area(marks[0].Outline), s * s);
        for (int m : {1, 2}) EXPECT_NEAR(Area(marks[m].Outline), 2 * s * l - l * l, 1e-9);
        for (size_t m = 0; m < 3; ++m) {
            double bars = 0, minX = 1e9, maxX = -1e9, minY = 1e9, maxY = -1e9;
            for (const PaperRect& r : marks[m].Bars) {
                // Summing plain areas also shows up overlapping bars: if both bars of an L ran
                // through the corner square, the sum would be l * l too large.
                bars += static_cast<double>(r.Width * r.Height);
                for (const PaperPoint p :
                     {PaperPoint{static_cast<double>(r.X), static_cast<double>(r.Y)},
                      PaperPoint{static_cast<double>(r.X + r.Width), static_cast<double>(r.Y + r.Height)}}) {
                    EXPECT_TRUE(InsideRect(p, zones[m]));
                }
            }
            EXPECT_NEAR(bars, Area(marks[m].Outline), 1e-9);
            for (const PaperPoint& p : marks[m].Outline) {
                EXPECT_TRUE(InsideRect(p, zones[m]));
                minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
                minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
            }
            EXPECT_NEAR(maxX - minX, s, 1e-12);
            EXPECT_NEAR(maxY - minY, s, 1e-12);
            // The outer sides sit `inset` from the paper's edges at that corner.
            EXPECT_NEAR(m == 1 ? c.w - maxX : minX, i, 1e-12);
            EXPECT_NEAR(m == 2 ? c.h - maxY : minY, i, 1e-12);
        }
        // The keep-out reaches the clearance past each mark's inner sides.
        for (const PaperRect& z : zones) {
            EXPECT_NEAR(static_cast<double>(z.Width), i + s + static_cast<double>(kMarkClearanceMm), 1e-12);
            EXPECT_NEAR(static_cast<double>(z.Height), i + s + static_cast<double>(kMarkClearanceMm), 1e-12);
        }
        // These two zones end at the paper's far edges, so their position depends on the paper
        // size while their width and height do not.
        EXPECT_NEAR(static_cast<double>(zones[1].X + zones[1].Width), c.w, 1e-12);
        EXPECT_NEAR(static_cast<double>(zones[2].Y + zones[2].Height), c.h, 1e-12);
    }
}

TEST(Marks, RefusedWhereTheyCannotGo) {
    struct Case {
        const char* name;
        MarkOptions options;
        double w, h, left, top, right, bottom;
        std::optional<MarkProblem::Kind> problem;
        // Compared only for a Margin problem, where it is the widest of the four margins and so
        // the smallest inset that clears them all.
        double least = 0;
    };
    // Values on both sides of the limits: an inset equal to the widest margin passes, a 3.1 mm
    // line fails because half of 6 is 3, and on the 100 mm paper two marks reaching 20 + 30 mm
    // inward use up the whole width.
    const Case cases[] = {
        {"defaults on A4 with 5 mm margins", {}, 210, 297, 5, 5, 5, 5, std::nullopt},
        {"inset just the widest margin", {10, 0.5L, 6.35L}, 215.9, 279.4, 6.35, 4.23, 6.35, 4.23, std::nullopt},
        {"a bottom margin past the inset", {10, 0.5L, 8}, 210, 297, 3, 3, 3, 12.5, MarkProblem::Margin, 12.5},
        {"a right margin past the inset", {10, 0.5L, 8}, 210, 297, 3, 3, 9, 3, MarkProblem::Margin, 9},
        {"too small", {2.9L, 0.5L, 10}, 210, 297, 0, 0, 0, 0, MarkProblem::Size},
        {"too large", {31, 0.5L, 10}, 210, 297, 0, 0, 0, 0, MarkProblem::Size},
        {"a line wider than half the size", {6, 3.1L, 10}, 210, 297, 0, 0, 0, 0, MarkProblem::Line},
        {"a hairline", {6, 0.05L, 10}, 210, 297, 0, 0, 0, 0, MarkProblem::Line},
        {"a negative inset", {6, 1, -1}, 210, 297, 0, 0, 0, 0, MarkProblem::Inset},
        {"corners that meet on a narrow paper", {30, 1, 20}, 100, 297, 0, 0, 0, 0, MarkProblem::Paper},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto p = CheckMarks(c.options, c.w, c.h, c.left, c.top, c.right, c.bottom);
        // Ends the test on a mismatch, so past the next line both optionals hold a value.
        ASSERT_EQ(p.has_value(), c.problem.has_value());
        if (!p) continue;
        EXPECT_EQ(p->What, *c.problem);
        if (p->What == MarkProblem::Margin) {
            EXPECT_NEAR(static_cast<double>(p->Least), c.least, 1e-12);
        }
    }
}

// Shared area, not touching: a piece may run along a zone's edge.
TEST(Marks, PolygonTouchesRectOnlyWhereTheyShareArea) {
    const PaperRect zone{0, 0, 23, 23};
    const std::vector<PaperPoint> triangle{{30, 0}, {60, 0}, {45, 26}};
    struct Case {
        const char* name;
        std::vector<PaperPoint> polygon;
        bool touches;
    };
    // Looking for polygon corners inside the zone would not be enough. The edge across runs along
    // x + y = 40 and cuts off the zone's corner (23, 23), whose sum is 46, without putting a
    // vertex in the zone. The L is concave: its arm covers the zone for y from 0 to 4, again with
    // every vertex outside.
    const Case cases[] = {
        {"beside", triangle, false},
        {"a corner inside", {{20, 20}, {60, 20}, {40, 60}}, true},
        {"an edge across, no corner inside", {{10, 30}, {30, 10}, {40, 40}}, true},
        {"the zone inside the piece", {{-10, -10}, {100, -10}, {-10, 100}}, true},
        {"along the zone's edge", {{23, 0}, {50, 0}, {23, 30}}, false},
        {"at its inner corner only", {{23, 23}, {50, 23}, {23, 50}}, false},
        {"a hair over its edge", {{22.999, 0}, {50, 0}, {22.999, 30}}, true},
        {"an L around the zone", {{-1, -1}, {30, -1}, {30, 30}, {25, 30}, {25, 4}, {-1, 4}}, true},
    };
    for (const Case& c : cases) EXPECT_EQ(PolygonTouchesRect(c.polygon, zone), c.touches) << c.name;
}
