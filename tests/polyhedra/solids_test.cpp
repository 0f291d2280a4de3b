#include "polyhedra/solids.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>
#include "tests/extended_near.h"

using namespace vorinth;

namespace {

Vec3 Sub(Vec3 p, Vec3 q) { return {p.x - q.x, p.y - q.y, p.z - q.z}; }
Extended Dot(Vec3 p, Vec3 q) { return p.x * q.x + p.y * q.y + p.z * q.z; }
Vec3 Cross(Vec3 p, Vec3 q) { return {p.y * q.z - p.z * q.y, p.z * q.x - p.x * q.z, p.x * q.y - p.y * q.x}; }
Extended Dist(Vec3 p, Vec3 q) { return std::sqrt(Dot(Sub(p, q), Sub(p, q))); }

std::vector<std::string> Keys(const std::vector<Polyhedron>& plan) {
    std::vector<std::string> k;
    for (const Polyhedron& p : plan) k.push_back(p.Key);
    return k;
}

struct Sides {
    int32_t a, b, c;
};

// Equilateral, scalene acute (both hands), isosceles acute and obtuse, exact and near Catalan
// proportions, a needle that makes many bipyramids, and the limits of the side track bars.
const Sides kTriangles[] = {
    {48, 48, 48}, {10, 10, 10}, {200, 200, 200}, {40, 50, 60},   {40, 60, 50},    {37, 44, 53},
    {50, 50, 30}, {30, 50, 50}, {50, 30, 50},    {40, 40, 65},   {30, 30, 50},    {30, 30, 40},
    {41, 41, 70}, {62, 62, 70}, {29, 29, 50},    {200, 200, 10}, {100, 100, 171},
};

// Everything a listed solid promises, checked from its points alone: closed, Euler's formula,
// strictly convex, every face congruent to the triangle, printed side out with P0 -> P1 -> P2
// clockwise seen from outside except on faces marked mirrored, the dihedral angles the solid reports
// belong to edges of the lengths it names, and within the sturdy range unless marked flat.
void CheckSolid(const Polyhedron& p, const Sides& s) {
    SCOPED_TRACE(p.Key);
    ASSERT_EQ(p.Corners.size(), size_t(p.Faces));
    ASSERT_EQ(p.Points.size(), size_t(p.Vertices));
    ASSERT_TRUE(p.Mirrored.empty() || p.Mirrored.size() == p.Corners.size());
    EXPECT_EQ(p.NeedsMirroredFaces(), !p.Mirrored.empty());

    std::map<std::pair<int32_t, int32_t>, int> directed;
    std::map<std::pair<int32_t, int32_t>, std::vector<size_t>> faces;
    std::set<int32_t> used;
    for (size_t f = 0; f < p.Corners.size(); ++f) {
        const auto& k = p.Corners[f];
        // A mirrored face has the triangle's corners the other way round: as on the page, the
        // surface runs P0 -> P2 -> P1.
        const bool mirrored = !p.Mirrored.empty() && p.Mirrored[f];
        for (int i = 0; i < 3; ++i) {
            const int32_t u = k[i], v = k[mirrored ? (i + 2) % 3 : (i + 1) % 3];
            ++directed[{u, v}];
            faces[{std::min(u, v), std::max(u, v)}].push_back(f);
            used.insert(u);
        }
    }
    EXPECT_EQ(used.size(), p.Points.size());
    for (const auto& [e, n] : directed) {
        // Shared by exactly two faces that run along it in opposite directions.
        EXPECT_EQ(n, 1);
        EXPECT_EQ(directed.count({e.second, e.first}), 1u) << e.first << "-" << e.second;
    }
    EXPECT_EQ(faces.size(), size_t(p.Edges));
    EXPECT_EQ(p.Vertices - p.Edges + p.Faces, 2);

    Vec3 centre{};
    for (const Vec3& q : p.Points) centre = {centre.x + q.x, centre.y + q.y, centre.z + q.z};
    centre = {centre.x / p.Vertices, centre.y / p.Vertices, centre.z / p.Vertices};
    // Every solid is built for the exact sides; where faces are mirrored, exactly half are.
    const double give = 1e-9;
    if (p.NeedsMirroredFaces()) {
        EXPECT_EQ(2 * std::count(p.Mirrored.begin(), p.Mirrored.end(), true), p.Faces);
    }
    std::vector<Vec3> inward;
    for (size_t f = 0; f < p.Corners.size(); ++f) {
        const auto& k = p.Corners[f];
        const Vec3 v0 = p.Points[k[0]], v1 = p.Points[k[1]], v2 = p.Points[k[2]];
        EXPECT_NEAR(double(Dist(v0, v1)), s.a, give);
        EXPECT_NEAR(double(Dist(v1, v2)), s.b, give);
        EXPECT_NEAR(double(Dist(v2, v0)), s.c, give);
        // Clockwise from outside: the right-hand normal of P0 P1 P2 points inward.
        Vec3 n = Cross(Sub(v1, v0), Sub(v2, v0));
        const bool mirrored = !p.Mirrored.empty() && p.Mirrored[f];
        EXPECT_EQ(Dot(n, Sub(v0, centre)) < 0, !mirrored);
        if (mirrored) n = {-n.x, -n.y, -n.z};
        const Extended len = std::sqrt(Dot(n, n));
        n = {n.x / len, n.y / len, n.z / len};
        inward.push_back(n);
        // Convex: every other vertex lies strictly inside the face's plane.
        for (size_t m = 0; m < p.Points.size(); ++m)
            if (int32_t(m) != k[0] && int32_t(m) != k[1] && int32_t(m) != k[2]) {
                EXPECT_GT(Dot(n, Sub(p.Points[m], v0)), 1e-9);
            }
    }
    Extended far = 0, near = 1e300;
    for (const Vec3& q : p.Points) {
        far = std::max(far, std::sqrt(Dot(q, q)));
        near = std::min(near, std::sqrt(Dot(q, q)));
    }
    EXPECT_NEAR(double(p.Circumradius), double(far), 1e-9);
    EXPECT_EQ(p.HasCircumsphere, far - near < 1e-6);
    EXPECT_GT(p.Height, 0);
    EXPECT_LE(p.Height, 2 * far + 1e-9);

    // Every edge's angle is among those reported with that edge's side, and every one reported occurs.
    ASSERT_FALSE(p.DihedralDeg.empty());
    EXPECT_TRUE(std::is_sorted(p.DihedralDeg.begin(), p.DihedralDeg.end()));
    std::vector<bool> seen(p.Dihedrals.size(), false);
    Extended lowest = 180, highest = 0;
    for (const auto& [e, fs] : faces) {
        ASSERT_EQ(fs.size(), 2u);
        const Extended deg =
            180 - std::acos(std::clamp(Dot(inward[fs[0]], inward[fs[1]]), Extended(-1), Extended(1))) * 180 / Pi;
        lowest = std::min(lowest, deg);
        highest = std::max(highest, deg);
        const auto side = std::lround(Dist(p.Points[e.first], p.Points[e.second]));
        bool found = false;
        for (size_t i = 0; i < p.Dihedrals.size(); ++i)
            if (p.Dihedrals[i].EdgeMm == side && std::abs(p.Dihedrals[i].Deg - deg) < 1e-5) found = seen[i] = true;
        EXPECT_TRUE(found) << side << " mm: " << double(deg);
    }
    EXPECT_EQ(std::count(seen.begin(), seen.end(), false), 0);
    EXPECT_GT(lowest, 0);
    EXPECT_LT(highest, 180);
    EXPECT_EQ(p.Flat, lowest < 20 || highest > 175) << double(lowest) << " " << double(highest);

    std::map<int32_t, int32_t> degree;
    for (const auto& k : p.Corners)
        for (int32_t v : k) ++degree[v];
    std::map<int32_t, int32_t> byDegree;
    for (const auto& [v, d] : degree) ++byDegree[d];
    EXPECT_EQ(p.FacesAtVertex, (std::vector<std::pair<int32_t, int32_t>>(byDegree.begin(), byDegree.end())));
}

// Two solids are the same when they have as many faces, edges and vertices, and each side of the
// triangle folds at the same angles.
bool SameSolid(const Polyhedron& p, const Polyhedron& q) {
    if (p.Faces != q.Faces || p.Edges != q.Edges || p.Vertices != q.Vertices ||
        p.Dihedrals.size() != q.Dihedrals.size())
        return false;
    for (size_t i = 0; i < p.Dihedrals.size(); ++i)
        if (p.Dihedrals[i].EdgeMm != q.Dihedrals[i].EdgeMm || std::abs(p.Dihedrals[i].Deg - q.Dihedrals[i].Deg) > 1e-6)
            return false;
    return true;
}

// The default plan is the whole plan without its flat solids, in the same order, and no solid in
// it twice under two names.
void CheckPlan(const Sides& s) {
    SCOPED_TRACE(std::to_string(s.a) + "," + std::to_string(s.b) + "," + std::to_string(s.c));
    int32_t leftOut = -1;
    const std::vector<Polyhedron> all = PlanPolyhedra(s.a, s.b, s.c, {true});
    const std::vector<Polyhedron> sturdy = PlanPolyhedra(s.a, s.b, s.c, {false, &leftOut});
    std::vector<std::string> notFlat;
    std::set<std::string> keys;
    for (size_t i = 0; i < all.size(); ++i) {
        const Polyhedron& p = all[i];
        CheckSolid(p, s);
        if (!p.Flat) notFlat.push_back(p.Key);
        EXPECT_TRUE(keys.insert(p.Key).second) << p.Key;
        for (size_t j = 0; j < i; ++j) EXPECT_FALSE(SameSolid(all[j], p)) << all[j].Key << " and " << p.Key;
    }
    EXPECT_EQ(Keys(sturdy), notFlat);
    EXPECT_EQ(leftOut, int32_t(all.size() - sturdy.size()));
    EXPECT_TRUE(std::is_sorted(all.begin(), all.end(),
                               [](const Polyhedron& p, const Polyhedron& q) { return p.Faces < q.Faces; }));
}

class EverySolid : public ::testing::TestWithParam<Sides> {};

TEST_P(EverySolid, IsAClosedConvexSolidOfTheTriangle) {
    const Sides s = GetParam();
    ASSERT_FALSE(PlanPolyhedra(s.a, s.b, s.c, {true}).empty());
    CheckPlan(s);
}

INSTANTIATE_TEST_SUITE_P(Triangles, EverySolid, ::testing::ValuesIn(kTriangles), [](const auto& row) {
    return std::to_string(row.param.a) + "_" + std::to_string(row.param.b) + "_" + std::to_string(row.param.c);
});

// The property over whole millimetres: every triangle up to 40 mm, isosceles ones across the whole
// range of the sliders, and the triangles around the scalene Catalan shapes at every size.
TEST(EverySolid, WholeMillimetreTriangles) {
    std::vector<Sides> sweep;
    for (int a = 10; a <= 40; ++a)
        for (int b = 10; b <= 40; ++b)
            for (int c = 10; c <= 40; ++c)
                if (a < b + c && b < a + c && c < a + b) sweep.push_back({a, b, c});
    for (int leg = 10; leg <= 200; leg += 7)
        for (int base = 10; base <= 200; base += 3)
            if (base < 2 * leg) sweep.push_back({leg, leg, base});
    for (const ScaleneCatalan& s : ScaleneCatalans())
        for (int longest = 10; longest <= 200; longest += 5)
            for (int d0 = -1; d0 <= 1; ++d0)
                for (int d1 = -1; d1 <= 1; ++d1) {
                    const int a = int(std::lround(s.Sides[0] * longest)) + d0;
                    const int b = int(std::lround(s.Sides[1] * longest)) + d1;
                    sweep.push_back({a, b, longest});
                    sweep.push_back({b, longest, a});  // the other hand
                }
    for (const Sides& s : sweep) {
        CheckPlan(s);
        if (::testing::Test::HasFailure()) return;
    }
}

// The same over a seeded sample of the whole range of the side track bars.
TEST(EverySolid, SeededSampleOfTriangles) {
    std::mt19937 random(20261218);
    std::uniform_int_distribution<int> side(10, 200);
    for (int i = 0; i < 300;) {
        const Sides s{side(random), side(random), side(random)};
        if (s.a >= s.b + s.c || s.b >= s.a + s.c || s.c >= s.a + s.b) continue;
        ++i;
        CheckPlan(s);
        if (::testing::Test::HasFailure()) return;
    }
}

struct Listing {
    Sides sides;
    std::vector<std::string> keys;
};

// What the planner offers by default.
const Listing kListings[] = {
    {{48, 48, 48},
     {"tetrahedron", "triangular-bipyramid", "octahedron", "pentagonal-bipyramid", "snub-disphenoid",
      "triaugmented-triangular-prism", "gyroelongated-square-bipyramid", "icosahedron"}},
    // Each side on the rim in turn: the rhombic bipyramid is one solid whichever axis it stands on.
    {{40, 50, 60},
     {"disphenoid", "rhombic-bipyramid", "scalenohedron-rim40-2", "scalenohedron-rim50-2", "scalenohedron-rim60-2",
      "dibipyramid-rim40-3", "scalenohedron-rim40-3", "dibipyramid-rim50-3", "dibipyramid-rim40-4",
      "hexakis-tetrahedron-60-50-40"}},
    // Right angle: the disphenoid and the rhombic bipyramid go flat, the zigzag rims close.
    {{30, 40, 50}, {"scalenohedron-rim30-2", "scalenohedron-rim40-2", "scalenohedron-rim30-3"}},
    {{40, 50, 70}, {"scalenohedron-rim40-2", "scalenohedron-rim50-2", "scalenohedron-rim40-3"}},  // obtuse scalene
    {{10, 10, 19}, {"scalenohedron-rim10-2"}},  // too flat for even three-sided bipyramids
    // The ten-sided bipyramid's 50 mm edges fold at 171 degrees: flat-ish, but not flat. The
    // rhombic bipyramid of legs 50 and base 30 is the square bipyramid, and the rim of 30 between
    // legs of 50 the plain twelve-sided one: listed under those names.
    {{50, 50, 30},
     {"disphenoid", "bipyramid-3", "bipyramid-4", "scalenohedron-rim50-2", "bipyramid-5", "bipyramid-6", "bipyramid-7",
      "bipyramid-8", "gyroelongated-bipyramid-4", "bipyramid-9", "bipyramid-10", "gyroelongated-bipyramid-5",
      "gyroelongated-bipyramid-6", "gyroelongated-bipyramid-7", "gyroelongated-bipyramid-8",
      "gyroelongated-bipyramid-9", "gyroelongated-bipyramid-10"}},
    {{30, 30, 50}, {"bipyramid-3", "scalenohedron-rim30-2", "triakis-tetrahedron", "triakis-octahedron"}},
    // The hexakis tetrahedron of equal threefold corners is the tetrakis hexahedron.
    {{30, 30, 40},
     {"disphenoid", "bipyramid-3", "bipyramid-4", "scalenohedron-rim30-2", "dibipyramid-rim30-3",
      "gyroelongated-bipyramid-4", "tetrakis-hexahedron"}},
    {{62, 62, 70},
     {"disphenoid", "bipyramid-3", "bipyramid-4", "scalenohedron-rim62-2", "bipyramid-5", "dibipyramid-rim62-3",
      "gyroelongated-bipyramid-4", "gyroelongated-bipyramid-5", "pentakis-dodecahedron"}},
    // The examples that used to miss whole families.
    {{60, 60, 59},
     {"disphenoid", "bipyramid-3", "bipyramid-4", "scalenohedron-rim60-2", "bipyramid-5", "bipyramid-6",
      "gyroelongated-bipyramid-4", "gyroelongated-bipyramid-5", "gyroelongated-bipyramid-6"}},
    {{50, 50, 80}, {"bipyramid-3", "scalenohedron-rim50-2", "triakis-tetrahedron"}},
    {{41, 41, 70}, {"bipyramid-3", "scalenohedron-rim41-2", "triakis-tetrahedron", "triakis-octahedron"}},
    {{40, 40, 50},
     {"disphenoid", "bipyramid-3", "bipyramid-4", "scalenohedron-rim40-2", "dibipyramid-rim40-3",
      "gyroelongated-bipyramid-4", "tetrakis-hexahedron"}},
    {{60, 60, 100}, {"bipyramid-3", "scalenohedron-rim60-2", "triakis-tetrahedron", "triakis-octahedron"}},
    {{87, 87, 150},
     {"bipyramid-3", "scalenohedron-rim87-2", "triakis-tetrahedron", "triakis-octahedron", "triakis-icosahedron"}},
    // Flat solids are not offered: the disphenoid stands 1.41 mm high.
    {{29, 29, 41}, {"bipyramid-3", "scalenohedron-rim29-2"}},
    {{61, 82, 100},
     {"disphenoid", "rhombic-bipyramid", "scalenohedron-rim61-2", "scalenohedron-rim82-2", "scalenohedron-rim100-2",
      "dibipyramid-rim61-3", "scalenohedron-rim61-3", "hexakis-tetrahedron-100-82-61",
      "disdyakis-dodecahedron-100-82-61"}},
    {{54, 85, 100},
     {"rhombic-bipyramid", "scalenohedron-rim54-2", "scalenohedron-rim85-2", "scalenohedron-rim54-3",
      "disdyakis-dodecahedron-100-85-54", "disdyakis-triacontahedron-100-85-54"}},
    // Just too flat for the three-sided bipyramid, and near the Catalan proportions of the
    // triakis icosahedron but below any pyramid's range.
    {{57, 57, 99}, {"scalenohedron-rim57-2"}},
    {{30, 30, 52}, {"scalenohedron-rim30-2"}},
};

TEST(PlanPolyhedra, ListsWhatTheTriangleCloses) {
    for (const Listing& l : kListings) {
        SCOPED_TRACE(std::to_string(l.sides.a) + "," + std::to_string(l.sides.b) + "," + std::to_string(l.sides.c));
        EXPECT_EQ(Keys(PlanPolyhedra(l.sides.a, l.sides.b, l.sides.c)), l.keys);
    }
}

TEST(PlanPolyhedra, FlatSolidsOnlyWhenAskedAndMarked) {
    int32_t leftOut = 0;
    EXPECT_EQ(PlanPolyhedra(29, 29, 41, {false, &leftOut}).size(), 2u);
    EXPECT_EQ(leftOut, int32_t(PlanPolyhedra(29, 29, 41, {true}).size()) - 2);
    EXPECT_GE(leftOut, 4);
    const std::vector<Polyhedron> all = PlanPolyhedra(29, 29, 41, {true});
    const Polyhedron* d = FindSolid(all, "disphenoid");
    ASSERT_NE(d, nullptr);
    EXPECT_TRUE(d->Flat);
    EXPECT_NEAR(double(d->Height), 1.41, 0.005);
    EXPECT_NEAR(double(d->DihedralDeg.front()), 2.79, 0.005);
    EXPECT_FALSE(FindSolid(all, "bipyramid-3")->Flat);

    // The needle: 123 bipyramids close, none of them offered with an angle past 175 degrees.
    const std::vector<Polyhedron> needles = PlanPolyhedra(200, 200, 10, {true});
    EXPECT_EQ(std::count_if(needles.begin(), needles.end(),
                            [](const Polyhedron& p) { return p.Key.starts_with("bipyramid-"); }),
              123);
    for (const Polyhedron& p : PlanPolyhedra(200, 200, 10)) {
        EXPECT_GE(p.DihedralDeg.front(), 20) << p.Key;
        EXPECT_LE(p.DihedralDeg.back(), 175) << p.Key;
    }
}

TEST(PlanPolyhedra, BipyramidsStopWhereTheEquatorOutgrowsTheLeg) {
    // Legs 200, base 10: the n-gon's circumradius 5 / sin(pi / n) stays below 200 up to n = 125,
    // for the plain bipyramids and the gyroelongated ones alike.
    const std::vector<Polyhedron> plan = PlanPolyhedra(200, 200, 10, {true});
    for (const char* key : {"bipyramid-125", "gyroelongated-bipyramid-4", "gyroelongated-bipyramid-125"})
        EXPECT_NE(FindSolid(plan, key), nullptr) << key;
    for (const char* key : {"bipyramid-126", "gyroelongated-bipyramid-3", "gyroelongated-bipyramid-126"})
        EXPECT_EQ(FindSolid(plan, key), nullptr) << key;
    EXPECT_EQ(plan.back().Faces, 500);
    struct Name {
        const char* key;
        const char* name;
    };
    const Name names[] = {{"bipyramid-3", "双三角錐"},
                          {"bipyramid-10", "双十角錐"},
                          {"bipyramid-12", "双十二角錐"},
                          {"bipyramid-20", "双二十角錐"},
                          {"bipyramid-101", "双百一角錐"},
                          {"bipyramid-125", "双百二十五角錐"},
                          {"gyroelongated-bipyramid-4", "ねじれ双四角錐"},
                          {"gyroelongated-bipyramid-125", "ねじれ双百二十五角錐"}};
    for (const Name& n : names) EXPECT_EQ(FindSolid(plan, n.key)->Name, n.name);
}

// The isosceles whole-mm triangle with legs over base nearest to `bound` from below and from above
// (never equal), legs and base 10 to 200.
std::pair<Sides, Sides> Around(long double bound) {
    Sides below{}, above{};
    long double gapBelow = 1e9, gapAbove = 1e9;
    for (int base = 10; base <= 200; ++base)
        for (int leg = std::max(10, base / 2 + 1); leg <= 200; ++leg) {
            if (leg == base) continue;
            const long double gap = static_cast<long double>(leg) / base - bound;
            if (gap < 0 && -gap < gapBelow) gapBelow = -gap, below = {leg, leg, base};
            if (gap > 0 && gap < gapAbove) gapAbove = gap, above = {leg, leg, base};
        }
    return {below, above};
}

std::string Text(const Sides& s) { return std::to_string(s.a) + "," + std::to_string(s.b) + "," + std::to_string(s.c); }

// Pyramids on the faces of a regular solid: from the face's circumradius, where they stand, to
// where the pyramids over each edge of the solid lie in one plane.
TEST(PlanPolyhedra, PyramidsCloseOverTheirWholeConvexRange) {
    const long double pi = 3.141592653589793238462643383279502884L;
    struct Range {
        const char* key;
        long double low, high;  // legs over base
    };
    const Range ranges[] = {
        {"triakis-tetrahedron", 1 / std::sqrt(3.0L), 1 / std::sqrt(2.0L)},
        {"triakis-octahedron", 1 / std::sqrt(3.0L), std::sqrt(6.0L) / 4},
        {"tetrakis-hexahedron", 1 / std::sqrt(2.0L), std::sqrt(3.0L) / 2},
        {"triakis-icosahedron", 1 / std::sqrt(3.0L), std::sin(pi / 5)},
        {"pentakis-dodecahedron", 1 / (2 * std::sin(pi / 5)), std::cos(pi / 10)},
    };
    const std::vector<CatalanRatio> ratios = CatalanRatios();
    for (const Range& r : ranges) {
        SCOPED_TRACE(r.key);
        const auto ratio = std::find_if(ratios.begin(), ratios.end(),
                                        [&](const CatalanRatio& c) { return c.Key == std::string(r.key); });
        ASSERT_NE(ratio, ratios.end());
        EXPECT_NEAR(double(ratio->MinLegOverBase), double(r.low), 1e-12);
        EXPECT_NEAR(double(ratio->MaxLegOverBase), double(r.high), 1e-12);
        EXPECT_GT(ratio->LegOverBase, r.low);
        EXPECT_LT(ratio->LegOverBase, r.high);
        for (const long double bound : {r.low, r.high}) {
            const auto [below, above] = Around(bound);
            const Sides& inside = bound == r.low ? above : below;
            const Sides& outside = bound == r.low ? below : above;
            EXPECT_NE(FindSolid(PlanPolyhedra(inside.a, inside.b, inside.c, {true}), r.key), nullptr) << Text(inside);
            EXPECT_EQ(FindSolid(PlanPolyhedra(outside.a, outside.b, outside.c, {true}), r.key), nullptr)
                << Text(outside);
        }
    }
}

// Both bipyramid families close exactly when the n-gon's circumradius is shorter than the legs.
TEST(PlanPolyhedra, BipyramidsCloseWhereTheLegsReachAcrossTheEquator) {
    const long double pi = 3.141592653589793238462643383279502884L;
    for (int n = 3; n <= 9; ++n) {
        SCOPED_TRACE(n);
        const auto [below, above] = Around(1 / (2 * std::sin(pi / n)));
        const std::vector<Polyhedron> closes = PlanPolyhedra(above.a, above.b, above.c, {true});
        const std::vector<Polyhedron> opens = PlanPolyhedra(below.a, below.b, below.c, {true});
        const std::string plain = "bipyramid-" + std::to_string(n),
                          gyro = "gyroelongated-bipyramid-" + std::to_string(n);
        EXPECT_NE(FindSolid(closes, plain), nullptr) << Text(above);
        EXPECT_EQ(FindSolid(opens, plain), nullptr) << Text(below);
        EXPECT_EQ(FindSolid(closes, gyro) != nullptr, n >= 4) << Text(above);
        EXPECT_EQ(FindSolid(opens, gyro), nullptr) << Text(below);
    }
}

struct Known {
    Sides sides;
    const char* key;
    double circumradius, height;
    std::vector<double> dihedral;
};

// Values from the regular solids' formulas, to the hundredth shown in the table.
const Known kKnown[] = {
    {{48, 48, 48}, "icosahedron", 45.65, 72.55, {138.19}},
    {{48, 48, 48}, "tetrahedron", 29.39, 39.19, {70.53}},
    {{48, 48, 48}, "octahedron", 33.94, 39.19, {109.47}},
    {{48, 48, 48}, "snub-disphenoid", 44.63, 45.57, {96.20, 121.74, 166.44}},
    {{30, 30, 50}, "triakis-tetrahedron", 30.62, 42.64, {129.52}},
    // Regular square bipyramid: the octahedron of edge 30 stands 30 * sqrt(2/3) tall.
    {{30, 30, 30}, "octahedron", 21.21, 24.49, {109.47}},
};

TEST(PlanPolyhedra, KnownValues) {
    for (const Known& k : kKnown) {
        SCOPED_TRACE(k.key);
        const std::vector<Polyhedron> plan = PlanPolyhedra(k.sides.a, k.sides.b, k.sides.c);
        const Polyhedron* p = FindSolid(plan, k.key);
        ASSERT_NE(p, nullptr);
        EXPECT_EXTENDED_NEAR(p->Circumradius, k.circumradius, 0.005);
        EXPECT_EXTENDED_NEAR(p->Height, k.height, 0.005);
        ASSERT_EQ(p->DihedralDeg.size(), k.dihedral.size());
        for (size_t i = 0; i < k.dihedral.size(); ++i) EXPECT_EXTENDED_NEAR(p->DihedralDeg[i], k.dihedral[i], 0.005);
    }
}

TEST(PlanPolyhedra, DisphenoidOfAScaleneTriangleHasTheTriangleHand) {
    // Sides 40, 50, 60 read the other way round make the mirror-image solid: at any vertex the
    // edges of 40, 50 and 60 mm turn the other way.
    auto hand = [](const Polyhedron& s) {
        Vec3 e[3];
        for (int i = 1; i < 4; ++i) {
            const Vec3 d = Sub(s.Points[i], s.Points[0]);
            e[Round((std::sqrt(Dot(d, d)) - 40) / 10)] = d;
        }
        return Dot(Cross(e[0], e[1]), e[2]);
    };
    const std::vector<Polyhedron> p = PlanPolyhedra(40, 50, 60), q = PlanPolyhedra(40, 60, 50);
    ASSERT_NE(FindSolid(p, "disphenoid"), nullptr);
    ASSERT_NE(FindSolid(q, "disphenoid"), nullptr);
    EXPECT_LT(hand(*FindSolid(p, "disphenoid")) * hand(*FindSolid(q, "disphenoid")), 0);
}

TEST(CatalanRatios, MatchTheClosedForms) {
    const std::map<std::string, Extended> exact = {
        {"triakis-tetrahedron", 3.0L / 5},
        {"tetrakis-hexahedron", 3.0L / 4},
        {"triakis-octahedron", 2 - std::sqrt(2.0L)},
        {"pentakis-dodecahedron", 3 * (9 + std::sqrt(5.0L)) / 38},
        {"triakis-icosahedron", (15 - std::sqrt(5.0L)) / 22},
    };
    const std::vector<CatalanRatio> ratios = CatalanRatios();
    ASSERT_EQ(ratios.size(), exact.size());
    for (const CatalanRatio& r : ratios) {
        SCOPED_TRACE(r.Key);
        ASSERT_EQ(exact.count(r.Key), 1u);
        EXPECT_NEAR(double(r.LegOverBase), double(exact.at(r.Key)), 1e-15);
    }
}

TEST(PlanPolyhedra, CatalanProportionsAreNamedWithHowFarOff) {
    struct Case {
        Sides sides;
        const char* key;
        double off;  // the largest change of a side that makes the Catalan solid; < 0: not Catalan
        bool listed;
    };
    const Case cases[] = {
        // Isosceles: the best scale splits the mismatch evenly, |leg - r base| / (1 + r).
        {{30, 30, 50}, "triakis-tetrahedron", 0.0, true},
        {{30, 30, 40}, "tetrakis-hexahedron", 0.0, true},
        {{30, 30, 50}, "triakis-octahedron", 0.44815, true},
        {{62, 62, 70}, "pentakis-dodecahedron", 0.04984, true},
        {{12, 12, 20}, "triakis-octahedron", 0.17926, true},
        {{50, 50, 80}, "triakis-tetrahedron", -1, true},   // closes, 1.25 mm off the Catalan shape
        {{30, 30, 50}, "triakis-icosahedron", -1, false},  // legs too long for pyramids on it
        // Scalene: 61, 82, 100 matches the 48-face one within 0.33 mm at the longest side's scale,
        // within 0.20 at the best. Every one is built exactly, near the Catalan solid or not.
        {{61, 82, 100}, "disdyakis-dodecahedron-100-82-61", 0.2027, true},
        {{82, 100, 61}, "disdyakis-dodecahedron-100-82-61", 0.2027, true},
        {{54, 85, 100}, "disdyakis-triacontahedron-100-85-54", 0.0880, true},
        {{61, 83, 100}, "disdyakis-dodecahedron-100-83-61", -1, true},  // 0.57 mm off at best
        {{40, 50, 60}, "disdyakis-dodecahedron-60-50-40", -1, true},
        // Only the sides in the Catalan solid's order come near it.
        {{54, 85, 100}, "disdyakis-dodecahedron-100-85-54", -1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(Text(c.sides) + " " + c.key);
        const std::vector<Polyhedron> plan = PlanPolyhedra(c.sides.a, c.sides.b, c.sides.c, {true});
        const Polyhedron* p = FindSolid(plan, c.key);
        ASSERT_EQ(p != nullptr, c.listed);
        if (!p) continue;
        ASSERT_EQ(p->CatalanOff.has_value(), c.off >= 0);
        if (c.off >= 0) {
            EXPECT_NEAR(double(*p->CatalanOff), c.off, 1e-4);
        }
    }
    for (const Polyhedron& p : PlanPolyhedra(50, 50, 30, {true})) EXPECT_FALSE(p.CatalanOff.has_value()) << p.Key;
}

// The numbers are the solid's that these very sides build, not the Catalan solid's they come near.
TEST(PlanPolyhedra, ScaleneSolidsNeedHalfTheirFacesMirrored) {
    struct Case {
        Sides sides;
        const char* key;
        int faces;
        std::vector<std::pair<int32_t, int32_t>> perVertex;
        double farthest;
        std::vector<std::pair<int32_t, double>> dihedrals;  // by edge
    };
    const Case cases[] = {
        {{61, 82, 100},
         "disdyakis-dodecahedron-100-82-61",
         48,
         {{4, 12}, {6, 8}, {8, 6}},
         113.42,
         {{61, 156.47}, {82, 155.89}, {100, 153.57}}},
        {{54, 85, 100}, "disdyakis-triacontahedron-100-85-54", 120, {{4, 30}, {6, 20}, {10, 12}}, -1, {}},
        {{50, 60, 70},
         "hexakis-tetrahedron-70-60-50",
         24,
         {{4, 6}, {6, 8}},
         -1,
         {{50, 151.42}, {60, 103.71}, {70, 169.00}}},
        {{50, 60, 70}, "dibipyramid-rim50-3", 12, {{4, 6}, {6, 2}}, -1, {{50, 93.69}, {60, 155.92}, {70, 119.86}}},
        {{50, 60, 70}, "scalenohedron-rim70-2", 8, {{4, 6}}, -1, {{50, 107.10}, {60, 149.70}, {70, 74.45}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        const std::vector<Polyhedron> plan = PlanPolyhedra(c.sides.a, c.sides.b, c.sides.c);
        const Polyhedron* p = FindSolid(plan, c.key);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(p->Faces, c.faces);
        EXPECT_EQ(std::count(p->Mirrored.begin(), p->Mirrored.end(), true), c.faces / 2);
        EXPECT_EQ(p->FacesAtVertex, c.perVertex);
        EXPECT_TRUE(p->Sturdy() == (p->DihedralDeg.back() <= kSturdyMaxDeg)) << "a kit prints mirrored faces";
        if (c.farthest > 0) {
            EXPECT_NEAR(double(p->Circumradius), c.farthest, 0.005);
        }
        if (c.dihedrals.empty()) continue;
        ASSERT_EQ(p->Dihedrals.size(), c.dihedrals.size());
        for (size_t i = 0; i < c.dihedrals.size(); ++i) {
            EXPECT_EQ(p->Dihedrals[i].EdgeMm, c.dihedrals[i].first);
            EXPECT_NEAR(double(p->Dihedrals[i].Deg), c.dihedrals[i].second, 0.005);
        }
    }
}

TEST(PlanPolyhedra, SaysWhatItsNumbersAre) {
    // The icosahedron has a circumsphere and five faces at every vertex; the triakis tetrahedron
    // has neither.
    const std::vector<Polyhedron> ico = PlanPolyhedra(48, 48, 48);
    EXPECT_TRUE(FindSolid(ico, "icosahedron")->HasCircumsphere);
    EXPECT_EQ(FindSolid(ico, "icosahedron")->FacesAtVertex, (std::vector<std::pair<int32_t, int32_t>>{{5, 12}}));
    const std::vector<Polyhedron> plan = PlanPolyhedra(30, 30, 50);
    const Polyhedron* tt = FindSolid(plan, "triakis-tetrahedron");
    ASSERT_NE(tt, nullptr);
    EXPECT_FALSE(tt->HasCircumsphere);
    EXPECT_EQ(tt->FacesAtVertex, (std::vector<std::pair<int32_t, int32_t>>{{3, 4}, {6, 4}}));
    // One angle for the 59 mm edges and one for the 60 mm ones, as the window labels them.
    const std::vector<Polyhedron> plan2 = PlanPolyhedra(60, 60, 59);
    const Polyhedron* d = FindSolid(plan2, "disphenoid");
    ASSERT_NE(d, nullptr);
    ASSERT_EQ(d->Dihedrals.size(), 2u);
    EXPECT_EQ(d->Dihedrals[0].EdgeMm, 59);
    EXPECT_EQ(d->Dihedrals[1].EdgeMm, 60);
}

TEST(PlanPolyhedra, CatalanThatFitsButCannotStandIsLeftOut) {
    // Legs 10 on a base of 18 fit the triakis tetrahedron within 0.5 mm, but the tetrahedron's
    // face has a circumradius of 10.39 mm: the pyramids cannot stand.
    for (const Polyhedron& p : PlanPolyhedra(10, 10, 18, {true})) EXPECT_NE(p.Key, "triakis-tetrahedron");
}

TEST(PlanPolyhedra, RejectsWhatIsNoTriangle) {
    const Sides bad[] = {{0, 10, 10}, {-5, 10, 10}, {10, 20, 30}, {10, 20, 31}, {40, 10, 10}};
    for (const Sides& s : bad) {
        EXPECT_THROW(PlanPolyhedra(s.a, s.b, s.c), std::invalid_argument);
        EXPECT_THROW(FirstSturdySolid(s.a, s.b, s.c), std::invalid_argument);
        EXPECT_THROW(NearestSturdyTriangle(s.a, s.b, s.c), std::invalid_argument);
    }
}

bool BuildsSturdy(int a, int b, int c) {
    const std::vector<Polyhedron> plan = PlanPolyhedra(a, b, c);
    return std::any_of(plan.begin(), plan.end(), [](const Polyhedron& p) { return p.Sturdy(); });
}

TEST(FirstSturdySolid, AgreesWithThePlanForEveryTriangleUpTo30) {
    for (int a = 10; a <= 30; ++a)
        for (int b = 10; b <= 30; ++b)
            for (int c = 10; c <= 30; ++c) {
                if (a >= b + c || b >= a + c || c >= a + b) continue;
                const std::optional<Polyhedron> first = FirstSturdySolid(a, b, c);
                ASSERT_EQ(first.has_value(), BuildsSturdy(a, b, c)) << a << "," << b << "," << c;
                if (first) {
                    ASSERT_TRUE(first->Sturdy()) << first->Key;
                }
            }
}

int L1(TriangleSides t, Sides s) { return std::abs(t.A - s.a) + std::abs(t.B - s.b) + std::abs(t.C - s.c); }

// The answers pinned, ties included (10,100,105 is as near to 10,103,103 as to 10,102,102), and each
// checked: no triangle closer in all builds a sturdy solid. A new family of solids may move an answer;
// then the row takes the new one once that check passes.
TEST(NearestSturdyTriangle, NoCloserTriangleInTheRangeBuildsASturdySolid) {
    const struct {
        Sides from;
        const char* nearest;  // A,B,C
        const char* key;
    } cases[] = {
        // Obtuse and right triangles, once far from any sturdy solid, build their own zigzag rims.
        {{40, 70, 100}, "40,70,100", "scalenohedron-rim40-2"},
        {{30, 40, 50}, "30,40,50", "scalenohedron-rim30-2"},
        {{10, 10, 19}, "10,10,19", "scalenohedron-rim10-2"},
        {{40, 50, 70}, "40,50,70", "scalenohedron-rim40-2"},
        {{10, 100, 105}, "10,100,105", "scalenohedron-rim10-5"},
        {{200, 60, 199}, "200,60,199", "rhombic-bipyramid"},
        {{57, 57, 99}, "57,57,99", "scalenohedron-rim57-2"},
        // Every solid of this needle folds some edge past 165 degrees.
        {{10, 190, 199}, "12,190,198", "scalenohedron-rim12-7"},
        {{48, 48, 48}, "48,48,48", "tetrahedron"},  // a triangle that builds one is its own nearest
    };
    for (const auto& [s, nearest, key] : cases) {
        SCOPED_TRACE(Text(s));
        const std::optional<NearestTriangle> t = NearestSturdyTriangle(s.a, s.b, s.c);
        ASSERT_TRUE(t.has_value());
        EXPECT_EQ(Text({t->Sides.A, t->Sides.B, t->Sides.C}), nearest);
        EXPECT_EQ(t->Key, key);
        for (int32_t v : {t->Sides.A, t->Sides.B, t->Sides.C}) {
            EXPECT_GE(v, 10);
            EXPECT_LE(v, 200);
        }
        // The solid it names is in that triangle's plan, and sturdy.
        const std::vector<Polyhedron> plan = PlanPolyhedra(t->Sides.A, t->Sides.B, t->Sides.C);
        const Polyhedron* p = FindSolid(plan, t->Key);
        ASSERT_NE(p, nullptr) << t->Key;
        EXPECT_EQ(p->Name, t->Name);
        EXPECT_GE(p->DihedralDeg.front(), 20);
        EXPECT_LE(p->DihedralDeg.back(), 165);
        const int best = L1(t->Sides, s);
        for (int da = -best; da <= best; ++da)
            for (int db = -(best - std::abs(da)); db <= best - std::abs(da); ++db)
                for (int dc = -(best - std::abs(da) - std::abs(db)); dc <= best - std::abs(da) - std::abs(db); ++dc) {
                    const int a = s.a + da, b = s.b + db, c = s.c + dc;
                    if (L1({a, b, c}, s) >= best || std::min({a, b, c}) < 10 || std::max({a, b, c}) > 200 ||
                        a >= b + c || b >= a + c || c >= a + b)
                        continue;
                    ASSERT_FALSE(BuildsSturdy(a, b, c)) << a << "," << b << "," << c;
                }
    }
}

TEST(SheetsNeeded, RoundsUpAndKnowsAnEmptySheet) {
    struct Case {
        int32_t faces, perSheet;
        std::optional<int32_t> sheets;
    };
    const Case cases[] = {{20, 12, 2}, {20, 20, 1},          {20, 21, 1},          {24, 12, 2},
                          {25, 12, 3}, {4, 0, std::nullopt}, {4, -1, std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(SheetsNeeded(c.faces, c.perSheet), c.sheets) << c.faces << "/" << c.perSheet;
}

TEST(FaceImageCorners, PlacesTheVerticesAsTheFaceImageDoes) {
    const TTriangle t{TSglPoint{0, 0}, TSglPoint{48, 0}, TSglPoint{24, 41.569219f}};
    const auto k = FaceImageCorners(t, 300);
    EXPECT_FLOAT_EQ(k[1].x, 300);
    EXPECT_FLOAT_EQ(k[2].x, 150);
    EXPECT_NEAR(k[2].y, 259.8076, 1e-3);
    // An obtuse triangle whose P2 lies left of P0 shifts everything right.
    const TTriangle o{TSglPoint{0, 0}, TSglPoint{40, 0}, TSglPoint{-10, 20}};
    const auto m = FaceImageCorners(o, 100);
    EXPECT_FLOAT_EQ(m[0].x, 20);
    EXPECT_FLOAT_EQ(m[2].x, 0);
    EXPECT_FLOAT_EQ(m[1].x, 100);
}

// The rows the default table shows, families of many members folded: the examples still
// offer every solid they did, and the needle's 81 come down to two rows.
struct FoldedListing {
    Sides sides;
    std::vector<std::string> rows;
};

const FoldedListing kFoldedListings[] = {
    {{200, 200, 10}, {"bipyramid-7..62", "gyroelongated-bipyramid-12..36"}},
    {{50, 50, 30}, {"disphenoid", "bipyramid-3..10", "scalenohedron-rim50-2", "gyroelongated-bipyramid-4..10"}},
    // Four bipyramids and three gyroelongated ones stay a row each.
    {{60, 60, 59},
     {"disphenoid", "bipyramid-3", "bipyramid-4", "scalenohedron-rim60-2", "bipyramid-5", "bipyramid-6",
      "gyroelongated-bipyramid-4", "gyroelongated-bipyramid-5", "gyroelongated-bipyramid-6"}},
    {{50, 50, 80}, {"bipyramid-3", "scalenohedron-rim50-2", "triakis-tetrahedron"}},
    {{41, 41, 70}, {"bipyramid-3", "scalenohedron-rim41-2", "triakis-tetrahedron", "triakis-octahedron"}},
    {{40, 40, 50},
     {"disphenoid", "bipyramid-3", "bipyramid-4", "scalenohedron-rim40-2", "dibipyramid-rim40-3",
      "gyroelongated-bipyramid-4", "tetrakis-hexahedron"}},
    {{60, 60, 100}, {"bipyramid-3", "scalenohedron-rim60-2", "triakis-tetrahedron", "triakis-octahedron"}},
    {{87, 87, 150},
     {"bipyramid-3", "scalenohedron-rim87-2", "triakis-tetrahedron", "triakis-octahedron", "triakis-icosahedron"}},
    {{29, 29, 41}, {"bipyramid-3", "scalenohedron-rim29-2"}},
    {{40, 70, 100}, {"scalenohedron-rim40-2", "scalenohedron-rim70-2", "scalenohedron-rim40-3"}},
    {{61, 82, 100},
     {"disphenoid", "rhombic-bipyramid", "scalenohedron-rim61-2", "scalenohedron-rim82-2", "scalenohedron-rim100-2",
      "dibipyramid-rim61-3", "scalenohedron-rim61-3", "hexakis-tetrahedron-100-82-61",
      "disdyakis-dodecahedron-100-82-61"}},
    {{54, 85, 100},
     {"rhombic-bipyramid", "scalenohedron-rim54-2", "scalenohedron-rim85-2", "scalenohedron-rim54-3",
      "disdyakis-dodecahedron-100-85-54", "disdyakis-triacontahedron-100-85-54"}},
    // A needle's zigzag rims fold into families of their own.
    {{200, 199, 10}, {"scalenohedron-rim10-4..19"}},
    {{48, 48, 48},
     {"tetrahedron", "triangular-bipyramid", "octahedron", "pentagonal-bipyramid", "snub-disphenoid",
      "triaugmented-triangular-prism", "gyroelongated-square-bipyramid", "icosahedron"}},
};

// Every solid of the plan sits in exactly one row, in plan order within it; a row stands where its
// first member is; a folded row is one family of kFoldFamilyFrom or more, with its whole range,
// represented by the member farthest from flat; an unfolded family is smaller.
void CheckFolding(const std::vector<Polyhedron>& plan, const std::vector<PlanRow>& rows) {
    std::vector<int> seen(plan.size(), 0);
    size_t lastFirst = 0;
    for (size_t r = 0; r < rows.size(); ++r) {
        const PlanRow& row = rows[r];
        ASSERT_FALSE(row.Members.empty());
        ASSERT_TRUE(std::is_sorted(row.Members.begin(), row.Members.end()));
        if (r > 0) {
            EXPECT_GT(row.Members.front(), lastFirst);
        }
        lastFirst = row.Members.front();
        for (const size_t m : row.Members) ++seen.at(m);
        if (!row.Family) {
            EXPECT_EQ(row.Members.size(), 1u);
            const Polyhedron& p = plan[row.Members.front()];
            if (p.Family) {
                EXPECT_LT(
                    std::count_if(plan.begin(), plan.end(),
                                  [&](const Polyhedron& q) { return q.Family && q.Family->Key == p.Family->Key; }),
                    static_cast<long>(kFoldFamilyFrom))
                    << p.Key;
            }
            continue;
        }
        EXPECT_GE(row.Members.size(), kFoldFamilyFrom);
        std::set<int32_t> ns;
        for (const size_t m : row.Members) {
            ASSERT_TRUE(plan[m].Family.has_value()) << plan[m].Key;
            EXPECT_EQ(plan[m].Family->Key, row.Family->Key);
            EXPECT_EQ(plan[m].Key, row.Family->Key + "-" + std::to_string(plan[m].Family->N));
            ns.insert(plan[m].Family->N);
            EXPECT_LE(MarginFromFlat(plan[m]), MarginFromFlat(plan[row.Representative])) << plan[m].Key;
        }
        EXPECT_EQ(*ns.begin(), row.FirstN);
        EXPECT_EQ(*ns.rbegin(), row.LastN);
        EXPECT_NE(std::find(row.Members.begin(), row.Members.end(), row.Representative), row.Members.end());
    }
    for (size_t i = 0; i < plan.size(); ++i) EXPECT_EQ(seen[i], 1) << plan[i].Key;
}

TEST(FoldPlan, KeepsEverySolidOfTheExamplesInFewRows) {
    for (const FoldedListing& l : kFoldedListings) {
        SCOPED_TRACE(std::to_string(l.sides.a) + "," + std::to_string(l.sides.b) + "," + std::to_string(l.sides.c));
        const std::vector<Polyhedron> plan = PlanPolyhedra(l.sides.a, l.sides.b, l.sides.c);
        const std::vector<PlanRow> rows = FoldPlan(plan);
        std::vector<std::string> names;
        for (const PlanRow& row : rows) names.push_back(PlanRowKey(plan, row));
        EXPECT_EQ(names, l.rows);
        CheckFolding(plan, rows);
    }
}

TEST(FoldPlan, TheNeedlesFamiliesStandForTheirSturdiestMember) {
    const std::vector<Polyhedron> plan = PlanPolyhedra(200, 200, 10);
    const std::vector<PlanRow> rows = FoldPlan(plan);
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0].Members.size(), 56u);
    EXPECT_EQ(rows[1].Members.size(), 25u);
    // The fewest-faced bipyramid folds its equator at almost 175 degrees, the most-faced its legs:
    // the one between keeps both furthest from flat.
    const Polyhedron& first = plan[rows[0].Members.front()];
    const Polyhedron& rep = plan[rows[0].Representative];
    EXPECT_GT(MarginFromFlat(rep), MarginFromFlat(first) + 1);
    EXPECT_GT(MarginFromFlat(rep), MarginFromFlat(plan[rows[0].Members.back()]) + 1);
    EXPECT_EQ(MarginFromFlat(first), kFlatAboveDeg - first.DihedralDeg.back());

    // With the flat ones the family reaches further and still folds.
    const std::vector<Polyhedron> all = PlanPolyhedra(200, 200, 10, {true});
    const std::vector<PlanRow> allRows = FoldPlan(all);
    CheckFolding(all, allRows);
    std::vector<std::string> names;
    for (const PlanRow& row : allRows) {
        names.push_back(PlanRowKey(all, row));
        if (names.back() == "bipyramid-3..125" || names.back() == "gyroelongated-bipyramid-4..125") {
            EXPECT_FALSE(all[row.Representative].Flat);
        }
    }
    for (const char* name : {"disphenoid", "bipyramid-3..125", "gyroelongated-bipyramid-4..125"})
        EXPECT_NE(std::find(names.begin(), names.end(), name), names.end()) << name;
}

// However long the plan, the default table stays short: at most this many rows.
constexpr size_t kShortTable = 12;

void CheckShortTable(int32_t a, int32_t b, int32_t c) {
    const std::vector<Polyhedron> plan = PlanPolyhedra(a, b, c);
    const std::vector<PlanRow> rows = FoldPlan(plan);
    const std::string at = std::to_string(a) + "," + std::to_string(b) + "," + std::to_string(c);
    ASSERT_LE(rows.size(), kShortTable) << at;
    CheckFolding(plan, rows);
    ASSERT_FALSE(::testing::Test::HasFailure()) << at;
}

// Every whole-millimetre isosceles triangle of the side track bars, in bands of legs so that the
// sweep can run on several cores.
class ShortTable : public ::testing::TestWithParam<std::pair<int32_t, int32_t>> {};

TEST_P(ShortTable, EveryIsoscelesTriangle) {
    for (int32_t leg = GetParam().first; leg <= GetParam().second; ++leg)
        for (int32_t base = 10; base <= 200 && base < 2 * leg; ++base) {
            CheckShortTable(leg, leg, base);
            if (HasFatalFailure()) return;
        }
}

INSTANTIATE_TEST_SUITE_P(Legs, ShortTable,
                         ::testing::Values(std::pair{10, 125}, std::pair{126, 158}, std::pair{159, 181},
                                           std::pair{182, 200}),
                         [](const ::testing::TestParamInfo<std::pair<int32_t, int32_t>>& legs) {
                             return std::to_string(legs.param.first) + "to" + std::to_string(legs.param.second);
                         });

TEST(ShortTable, ScaleneSample) {
    for (int32_t a = 10; a <= 200; a += 7)
        for (int32_t b = a + 1; b <= 200; b += 9)
            for (int32_t c = b + 1; c < a + b && c <= 200; c += 5) {
                CheckShortTable(a, b, c);
                if (::testing::Test::HasFatalFailure()) return;
            }
}

}  // namespace
